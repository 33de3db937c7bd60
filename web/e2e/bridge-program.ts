// Starts the real local bridge program for a test: on a free loopback port, with a token of the
// test's own, for the folders and page origins given, and any more environment the test names
// (e.g. ORVANE_BRIDGE_UNFURL_ALLOW_LOOPBACK=1, which lets link previews fetch pages on 127.0.0.1).
import { type ChildProcess, spawn } from "node:child_process";
import { randomBytes } from "node:crypto";
import { existsSync } from "node:fs";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import type { Page } from "@playwright/test";

export interface RunningBridge {
  url: string;
  token: string;
  stop(): Promise<void>;
}

export const BRIDGE_EXE = process.env.ORVANE_BRIDGE_EXE ?? resolve(dirname(fileURLToPath(import.meta.url)), "../../build/src/orvane-bridge");

export async function startBridge(roots: string[], origins: string[] = [], env: Record<string, string> = {}): Promise<RunningBridge> {
  if (!existsSync(BRIDGE_EXE)) throw new Error(`build the bridge first: ${BRIDGE_EXE} is missing`);
  const token = randomBytes(24).toString("hex");
  const args = ["--port", "0", ...origins.flatMap((o) => ["--allow-origin", o]), ...roots];
  const child: ChildProcess = spawn(BRIDGE_EXE, args, {
    env: {
      PATH: process.env.PATH ?? "/usr/bin:/bin",
      HOME: process.env.HOME ?? "/tmp",
      ORVANE_BRIDGE_TOKEN: token,
      ...env,
    } as unknown as NodeJS.ProcessEnv,
    stdio: ["ignore", "pipe", "pipe"],
  });
  const url = await new Promise<string>((resolve, reject) => {
    let out = "";
    let err = "";
    const timer = setTimeout(() => reject(new Error(`the bridge did not start: ${out}${err}`)), 10_000);
    child.stdout!.on("data", (chunk) => {
      out += String(chunk);
      const m = /listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(out);
      if (m) {
        clearTimeout(timer);
        resolve(m[1]);
      }
    });
    child.stderr!.on("data", (chunk) => (err += String(chunk)));
    child.on("exit", (code) => {
      clearTimeout(timer);
      reject(new Error(`the bridge exited with ${code}: ${err}`));
    });
  });
  return {
    url,
    token,
    stop: () =>
      new Promise<void>((resolve) => {
        if (child.exitCode != null) return resolve();
        child.once("exit", () => resolve());
        child.kill("SIGTERM");
      }),
  };
}

// Opens the application over `bridge` with `root` as its workspace and `tabs` open, the first
// active, seeded once per page (a reload keeps what the page has since).
export async function openOverBridge(page: Page, bridge: RunningBridge, root: string, tabs: string[]): Promise<void> {
  await page.addInitScript(
    ([conn, root, list]) => {
      if (sessionStorage.getItem("seeded")) return;
      sessionStorage.setItem("seeded", "1");
      localStorage.setItem("orvane:bridge", conn);
      localStorage.setItem("orvane:workspace-root", root);
      localStorage.setItem("orvane:workspace-tabs", JSON.stringify([root]));
      localStorage.setItem(`orvane:opendocs:${root}`, JSON.stringify({ tabs: list, active: list[0] }));
    },
    [JSON.stringify({ url: bridge.url, token: bridge.token }), root, tabs] as const,
  );
  await page.goto("/");
}
