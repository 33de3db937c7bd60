// The first launch's personal-data questions in the real application, started as a user starts it
// (not through WebDriver, whose automation mode leaves them out: they would take its keys), in a
// fresh data folder and on a session bus of its own (dbus-run-session, so the store it observes
// is a private one in the same folder). Real clicks (xdotool) answer the three questions in turn;
// the answers land in privacy-consent.json, and a second launch asks nothing.
import { execFile, execFileSync, spawn, type ChildProcess } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { isDeepStrictEqual, promisify } from "node:util";

import { afterAll, describe, expect, it } from "vitest";

import { exe, tempHome } from "./webdriver";

const run = promisify(execFile);

/** The application outside WebDriver, its standard output read line by line. */
class App {
  private readonly child: ChildProcess;
  private readonly lines: string[] = [];
  private ended: Promise<void>;

  constructor(env: Record<string, string>) {
    this.child = spawn("dbus-run-session", ["--", exe], {
      env: { ...process.env, ...env, ORVANE_REPORT_READY: "1" },
      stdio: ["ignore", "pipe", "inherit"],
      detached: true, // its own process group: the bus and the store's factories end with it
    });
    let partial = "";
    this.child.stdout!.on("data", (chunk: Buffer) => {
      partial += chunk.toString();
      const parts = partial.split("\n");
      partial = parts.pop() ?? "";
      this.lines.push(...parts);
    });
    this.ended = new Promise((resolve) => this.child.on("exit", () => resolve()));
  }

  async said(line: string, ms = 30_000): Promise<void> {
    const deadline = Date.now() + ms;
    while (!this.lines.includes(line)) {
      if (Date.now() > deadline) throw new Error(`the application did not say "${line}"`);
      await new Promise((r) => setTimeout(r, 50));
    }
  }

  async stop(): Promise<void> {
    try {
      process.kill(-this.child.pid!, "SIGTERM");
    } catch {
      return;
    }
    const late = setTimeout(() => {
      try {
        process.kill(-this.child.pid!, "SIGKILL");
      } catch {
        // gone
      }
    }, 10_000);
    await this.ended;
    clearTimeout(late);
  }
}

/** The window id of the question titled `title`, once it shows. */
async function questionWindow(title: string): Promise<string> {
  const { stdout } = await run("xdotool", ["search", "--sync", "--onlyvisible", "--name", `^${title}$`], { timeout: 30_000 });
  return stdout.trim().split("\n")[0];
}

/** Clicks one of the question's two buttons: GTK spreads them over its width, Deny first, Allow last. */
function answer(win: string, allow: boolean): void {
  const geometry = Object.fromEntries(
    execFileSync("xdotool", ["getwindowgeometry", "--shell", win])
      .toString()
      .trim()
      .split("\n")
      .map((l) => l.split("=")),
  );
  const [x, y, w, h] = ["X", "Y", "WIDTH", "HEIGHT"].map((k) => Number(geometry[k]));
  const at = x + Math.round((w * (allow ? 3 : 1)) / 4);
  execFileSync("xdotool", ["mousemove", "--sync", String(at), String(y + h - 22), "click", "1"]);
}

async function anyQuestionShows(): Promise<boolean> {
  try {
    await run("xdotool", ["search", "--onlyvisible", "--name", "^(Contacts|Calendar|Reminders) access$"]);
    return true;
  } catch {
    return false; // xdotool ends with 1 when no window matches
  }
}

describe("the first launch's personal-data questions", () => {
  const home = tempHome();
  const env = {
    ...home.env,
    HOME: dirname(home.env.XDG_DATA_HOME),
    ORVANE_PRIVACY_POLICY: "/nonexistent/privacy-policy.json",
  };
  const store = join(home.env.XDG_DATA_HOME, "dev.orvane.desktop", "privacy-consent.json");
  const apps: App[] = [];
  afterAll(async () => {
    for (const a of apps) await a.stop();
    home.dispose();
  });

  it("asks for contacts, the calendar and reminders in turn, keeps each answer and asks nothing next time", async () => {
    const first = new App(env);
    apps.push(first);
    await first.said("orvane: page ready in window main");
    answer(await questionWindow("Contacts access"), true);
    answer(await questionWindow("Calendar access"), false);
    answer(await questionWindow("Reminders access"), true);
    const want = { contacts: "authorized", calendar: "denied", reminders: "authorized" };
    const deadline = Date.now() + 10_000;
    while (!(existsSync(store) && isDeepStrictEqual(JSON.parse(readFileSync(store, "utf8")), want))) {
      if (Date.now() > deadline) break;
      await new Promise((r) => setTimeout(r, 50));
    }
    expect(JSON.parse(readFileSync(store, "utf8"))).toEqual(want);
    await first.stop();

    const second = new App(env);
    apps.push(second);
    await second.said("orvane: page ready in window main");
    await new Promise((r) => setTimeout(r, 2_000));
    expect(await anyQuestionShows()).toBe(false);
    expect(JSON.parse(readFileSync(store, "utf8"))).toEqual(want);
  });
});
