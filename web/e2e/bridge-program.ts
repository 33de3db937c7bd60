// Starts the real local bridge program for a test: on a free loopback port, with a token of the
// test's own, for the folders and page origins given, and any more environment the test names
// (e.g. ORVANE_BRIDGE_UNFURL_ALLOW_LOOPBACK=1, which lets link previews fetch pages on 127.0.0.1).
import { type ChildProcess, spawn } from "node:child_process";
import { randomBytes } from "node:crypto";
import { existsSync } from "node:fs";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";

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
