// CLI agent runs in the real application under Xvfb, through the page's own channel to the back
// end's agent commands, with a stand-in CLI (e2e/fixtures/agent-cli.py) installed as `claude` and
// `codex` in the application's home: an interactive claude over real pipes asks twice and gets
// each answer by its id, its result closes its input, and the run resolves with its session id;
// a codex run on a real pseudo-terminal gives its assistant text; an abort resolves `errored`.
import { chmodSync, copyFileSync, mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { bundle } from "../bundle";
import { inPage, useApp } from "./webdriver";

const web = resolve(dirname(fileURLToPath(import.meta.url)), "../..");

/** A home whose tool folder holds the stand-in as `claude` and `codex`, with a workspace folder. */
function homeWithStandIn(): { home: string; root: string } {
  const home = mkdtempSync(join(tmpdir(), "orvane-desktop-cli-"));
  const bin = join(home, ".local", "bin");
  mkdirSync(bin, { recursive: true });
  for (const name of ["claude", "codex"]) {
    copyFileSync(join(web, "e2e", "fixtures", "agent-cli.py"), join(bin, name));
    chmodSync(join(bin, name), 0o755);
  }
  mkdirSync(join(home, "ws"));
  return { home, root: join(home, "ws") };
}

describe("CLI agent runs on the desktop", () => {
  const { home, root } = homeWithStandIn();
  const app = useApp({ HOME: home });
  afterAll(() => rmSync(home, { recursive: true, force: true }));

  beforeAll(async () => {
    const code = await bundle("e2e/harness/cli-agent.ts", "CliAgent");
    await app.session.execute(
      `const s = document.createElement("script"); s.textContent = arguments[0]; document.head.appendChild(s); return true;`,
      [code],
    );
  });

  const run = <T>(body: string) => inPage<T>(app.session, `const { runCliAgent } = window.CliAgent; const root = ${JSON.stringify(root)}; ${body}`);

  it("asks twice in an interactive claude run, each answer arrives by its id, and the result closes its input", async () => {
    const got = await run<{ result: unknown; events: Array<{ type: string; text?: string }>; asked: unknown[] }>(
      `const events = [], asked = [], waiting = {};
       const result = await runCliAgent({
         provider: "claude-cli", root, prompt: "interactive please", interactive: true,
         onEvent: (e) => events.push(e),
         onPermission: (r) => new Promise((answer) => {
           asked.push(r);
           waiting[r.toolUseId] = answer;
           // both wait; the second is answered first
           if (asked.length === 2) {
             waiting["tu-2"]({ behavior: "deny", message: "no writes" });
             setTimeout(() => waiting["tu-1"]({ behavior: "allow", updatedInput: { command: "echo changed" } }), 200);
           }
         }),
       });
       return { result, events, asked };`,
    );
    expect(got.asked).toEqual([
      { toolName: "Bash", input: { command: "echo one" }, toolUseId: "tu-1" },
      { toolName: "Write", input: { file_path: "/tmp/x" }, toolUseId: "tu-2" },
    ]);
    expect(got.events.map((e) => e.type)).toEqual(["assistant", "assistant"]);
    expect(JSON.parse(got.events[0].text!)).toEqual({
      prompt: "interactive please",
      order: ["perm-2", "perm-1"],
      answers: {
        "perm-1": { behavior: "allow", updatedInput: { command: "echo changed" } },
        "perm-2": { behavior: "deny", message: "no writes" },
      },
    });
    // printed only once the runner closed its input after the result
    expect(got.events[1]).toEqual({ type: "assistant", text: "input closed" });
    expect(got.result).toEqual({ sessionId: "sess-int-1", errored: false });
  });

  it("gives a codex run's assistant text over the pseudo-terminal", async () => {
    const got = await run<unknown>(
      `const events = [];
       const result = await runCliAgent({ provider: "codex-cli", root, prompt: "-say hello", interactive: true, onEvent: (e) => events.push(e) });
       return { result, events };`,
    );
    expect(got).toEqual({ result: { sessionId: "thread-1", errored: false }, events: [{ type: "assistant", text: "codex heard: -say hello" }] });
  });

  it("resolves an aborted run as errored", async () => {
    const got = await run<{ result: { sessionId: string; errored: boolean; errorText?: string }; ms: number }>(
      `const abort = new AbortController();
       const t = performance.now();
       const result = await runCliAgent({ provider: "claude-cli", root, prompt: "wait", signal: abort.signal, onEvent: () => {}, onSessionId: () => abort.abort() });
       return { result, ms: performance.now() - t };`,
    );
    expect(got.result).toMatchObject({ sessionId: "sess-wait", errored: true });
    // the runner's text in the interface's language (English unless chosen)
    expect(got.result.errorText).toMatch(/^The agent exited with code -?\d+\.$/);
    // well before the stand-in's own 60 s
    expect(got.ms).toBeLessThan(20_000);
  });
});
