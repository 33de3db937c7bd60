// Agent runs in the application: the fake agent CLI, installed as claude and codex in a private
// home, is detected, and a run's lines and its one exit reach the page in order.
import { mkdirSync, mkdtempSync, rmSync, symlinkSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { afterAll, describe, expect, it } from "vitest";
import { inPage, useApp } from "./webdriver";

const home = mkdtempSync(join(tmpdir(), "orvane-agent-home-"));
const fake = fileURLToPath(new URL("../../../src/testing/fake_agent.py", import.meta.url));
mkdirSync(join(home, ".local", "bin"), { recursive: true });
for (const name of ["claude", "codex"]) symlinkSync(fake, join(home, ".local", "bin", name));

describe("agent runs in the application", () => {
  // No login shell to capture: the tools are found in the home's .local/bin.
  const app = useApp({ HOME: home, SHELL: "" });
  afterAll(() => rmSync(home, { recursive: true, force: true }));

  it("detects the installed CLIs and streams a run to the page", async () => {
    const s = app.session;
    expect(await inPage(s, `return await window.__ORVANE__.invoke("detect_cli_agents", {});`)).toEqual({ claude: true, codex: true });
    const seen = await inPage<unknown[]>(
      s,
      `const got = [];
       let ended;
       const exited = new Promise((r) => (ended = r));
       await window.__ORVANE__.listen("agent://line", (p) => { got.push(p); });
       await window.__ORVANE__.listen("agent://exit", (p) => { got.push(p); ended(); });
       const started = await window.__ORVANE__.invoke("agent_run",
         { runId: "desk-run", provider: "claude", root: ${JSON.stringify(home)}, prompt: "fake:stream" });
       await Promise.race([exited, new Promise((r) => setTimeout(r, 10000))]);
       return [started, ...got];`,
    );
    expect(seen[0]).toBeNull();
    const payloads = seen.slice(1) as Record<string, unknown>[];
    expect(payloads.map((p) => [p.stream ?? "exit", p.code ?? null])).toEqual([
      ["stderr", null],
      ["stdout", null],
      ["stdout", null],
      ["stdout", null],
      ["exit", 0],
    ]);
    expect(payloads[0]).toEqual({ runId: "desk-run", stream: "stderr", line: "Welcome to the fake agent" });
    expect(payloads[4]).toEqual({ runId: "desk-run", code: 0, error: null });
  });
});
