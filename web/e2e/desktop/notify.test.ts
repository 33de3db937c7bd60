// Desktop notifications in the real application: `notify_os` and the shell's notification facility
// reach the session bus's notification server (the tests' own, which records each notice).
import { type ChildProcessWithoutNullStreams, spawn } from "node:child_process";
import { dirname, join } from "node:path";
import { createInterface } from "node:readline";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { invoke } from "./steps";
import { exe, inPage, useApp } from "./webdriver";

describe("notifications on the desktop", () => {
  let server: ChildProcessWithoutNullStreams;
  const lines: string[] = [];
  beforeAll(async () => {
    server = spawn(join(dirname(exe), "orvane_fake_notifications"), [], { stdio: "pipe" });
    const ready = new Promise<void>((resolve, reject) => {
      server.once("exit", (code) => reject(new Error(`notification server ended: ${code}`)));
      createInterface({ input: server.stdout }).on("line", (line) => (line === "ready" ? resolve() : lines.push(line)));
    });
    await ready;
  });
  afterAll(() => server?.stdin.end());
  const app = useApp();

  it("posts notify_os and the facility's notices through the same server", async () => {
    expect(await invoke(app.session, "notify_os", { title: "Focus list ready", body: "3 notes\n2 tasks" })).toBeNull();
    expect(await inPage(app.session, `return await window.__ORVANE__.invoke("plugin:notification|notify", { options: { title: "Planner" } });`)).toBeNull();
    await expect.poll(() => lines.length).toBe(2);
    expect(lines.map((l) => JSON.parse(l))).toEqual([
      { app: "ORVANE", summary: "Focus list ready", body: "3 notes\n2 tasks" },
      { app: "ORVANE", summary: "Planner", body: "" },
    ]);
  });
});
