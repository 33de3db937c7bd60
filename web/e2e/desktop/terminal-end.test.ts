// Terminal sessions end with the application: a SIGTERM leaves none of their processes behind,
// and the sessions' snapshots repaint the same ids at the next start.
import { existsSync, readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { inPage, until, useDriver } from "./webdriver";

// Running and not a zombie.
function alive(pid: number): boolean {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    return stat.slice(stat.lastIndexOf(")") + 2)[0] !== "Z";
  } catch {
    return false;
  }
}

function pidsRunning(command: string): number[] {
  return readdirSync("/proc")
    .filter((n) => /^\d+$/.test(n))
    .filter((n) => {
      try {
        return readFileSync(`/proc/${n}/cmdline`, "utf8").split("\0").join(" ").trim() === command;
      } catch {
        return false;
      }
    })
    .map(Number);
}

const parentOf = (pid: number) => Number(readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].split(" ")[1]);

describe("terminal sessions at the application's end", () => {
  const desk = useDriver();

  it("leaves no session process after a SIGTERM and replays the sessions at the next start", async () => {
    const first = await desk.driver.newSession();
    await first.waitForPage();
    const script = "setsid -f sleep 736251; printf 'shown before the end\\n'; trap '' HUP; sleep 1000";
    const made = await inPage<{ pid: number; replay: unknown }>(
      first,
      `return await window.__ORVANE__.invoke("terminal_create",
         { id: "desk-end", shell: "/bin/sh", args: ["-c", ${JSON.stringify(script)}], cols: 80, rows: 24 });`,
    );
    expect(made.replay).toBeNull();
    const detached = await until(() => pidsRunning("sleep 736251"), (p) => p.length === 1);
    expect(detached).toHaveLength(1);
    // The output is in: a re-attach answers it.
    const shown = await until(
      () => inPage<{ replay: string }>(first, `return await window.__ORVANE__.invoke("terminal_create", { id: "desk-end", cols: 80, rows: 24 });`),
      (a) => String(a.replay).includes("shown before the end"),
    );
    expect(shown.replay).toContain("shown before the end");

    const app = parentOf(made.pid);
    process.kill(app, "SIGTERM");
    expect(await until(() => alive(app), (a) => !a, 15_000)).toBe(false);
    expect(alive(made.pid)).toBe(false);
    expect(alive(detached[0])).toBe(false);
    const snapshot = join(desk.env.XDG_DATA_HOME, "dev.orvane.desktop", "terminal-snapshots", "desk-end.ansi");
    expect(existsSync(snapshot)).toBe(true);
    await first.end();

    const second = await desk.driver.newSession();
    try {
      await second.waitForPage();
      const again = await inPage<{ pid: number; replay: string }>(
        second,
        `return await window.__ORVANE__.invoke("terminal_create",
           { id: "desk-end", shell: "/bin/sh", args: ["-c", "sleep 1000"], cols: 80, rows: 24 });`,
      );
      expect(again.replay).toContain("shown before the end");
      await inPage(second, `return await window.__ORVANE__.invoke("terminal_close", { id: "desk-end" });`);
      expect(await until(() => alive(again.pid), (a) => !a)).toBe(false);
      expect(existsSync(snapshot)).toBe(false);
    } finally {
      await second.end();
    }
  });
});
