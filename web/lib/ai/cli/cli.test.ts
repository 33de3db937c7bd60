import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from "vitest";

import { installFakeShell } from "@/lib/client/testing";
import { setLang } from "@/lib/i18n";

import { modelServices } from "../modelService";
import { registerProvider } from "../providers";
import type { CliAgentEvent, CliPermissionDecision, CliPermissionRequest, CliRunOptions } from "../types";
import { runCliAgent } from "./run";

type Json = Record<string, unknown>;

// The runner's texts as a Korean interface shows them (word for word); an English case at the end.
const DENIED = "사용자가 거부했습니다.";
const UNANSWERED = "권한 요청에 응답하지 않아 거부되었습니다.";
const RUN_FAILED = "에이전트 실행 실패";
const exitCodeText = (code: number) => `에이전트가 코드 ${code} 로 종료했습니다.`;

beforeAll(() => setLang("ko"));
afterAll(() => setLang("en"));
afterEach(() => delete window.__ORVANE__);

const flush = () => new Promise((r) => setTimeout(r, 0));

/**
 * A run on a fake shell with a scripted event bus: the test plays the agent's lines and its exit
 * once `agent_run` has returned, and reads what was written to the agent's input.
 */
type Answer = (cmd: string, args: Json, fake: ReturnType<typeof installFakeShell>) => Promise<unknown>;

async function begin(options: Partial<CliRunOptions> = {}, answer: Answer = async () => null) {
  const events: CliAgentEvent[] = [];
  const inputs: Json[] = [];
  let runId = "";
  const fake = installFakeShell(async (cmd, args) => {
    const a = (args ?? {}) as Json;
    if (cmd === "agent_run") runId = String(a.runId);
    if (cmd === "agent_input") {
      expect(String(a.data).endsWith("\n")).toBe(true);
      inputs.push(JSON.parse(String(a.data)));
    }
    return answer(cmd, a, fake);
  });
  const result = runCliAgent({ provider: "claude-cli", root: "/w", prompt: "do it", onEvent: (e) => events.push(e), ...options });
  await vi.waitFor(() => expect(runId).not.toBe(""));
  await flush();
  const send = (stream: string, line: unknown) =>
    fake.emit("agent://line", { runId, stream, line: typeof line === "string" ? line : JSON.stringify(line) });
  return {
    fake,
    events,
    inputs,
    result,
    runId: () => runId,
    cmds: () => fake.calls.map((c) => c.cmd),
    out: (...lines: unknown[]) => lines.forEach((l) => send("stdout", l)),
    err: (...lines: string[]) => lines.forEach((l) => send("stderr", l)),
    exit: (code: number | null) => fake.emit("agent://exit", { runId, code, error: null }),
  };
}

describe("starting a run", () => {
  it.each<[string, Partial<CliRunOptions>, Json]>([
    [
      "claude, plain",
      { model: "opus", sessionId: "s0" },
      { provider: "claude", model: "opus", sessionId: "s0", bypassPermissions: null, readOnly: null },
    ],
    [
      "claude, empty model and read-only",
      { model: "", readOnly: true },
      { provider: "claude", model: null, sessionId: null, bypassPermissions: null, readOnly: true },
    ],
    [
      "claude, interactive",
      { interactive: true, model: "sonnet" },
      { provider: "claude", model: "sonnet", sessionId: null, bypassPermissions: null, readOnly: null, interactivePermissions: true },
    ],
    [
      "claude, interactive with bypass (bypass wins)",
      { interactive: true, bypassPermissions: true },
      { provider: "claude", bypassPermissions: true, readOnly: null },
    ],
    [
      "claude, interactive and read-only (read-only wins)",
      { interactive: true, readOnly: true },
      { provider: "claude", bypassPermissions: null, readOnly: true },
    ],
    [
      "codex with interactive (never asks)",
      { provider: "codex-cli", interactive: true, bypassPermissions: false },
      { provider: "codex", bypassPermissions: false, readOnly: null },
    ],
  ])("%s", async (_name, options, expected) => {
    let listening = 0;
    const run = await begin(options, async (cmd, _args, fake) => {
      // both listeners are in place when the run is started
      if (cmd === "agent_run")
        listening =
          fake.emit("agent://line", { runId: "another run", stream: "stdout", line: "{}" }).length +
          fake.emit("agent://exit", { runId: "another run", code: 0 }).length;
      return null;
    });
    expect(listening).toBe(2);
    const args = run.fake.calls.find((c) => c.cmd === "agent_run")!.args as Json;
    expect(args).toEqual({ runId: run.runId(), root: "/w", prompt: "do it", model: null, sessionId: null, ...expected });
    expect(Object.keys(args).slice(0, 4)).toEqual(["runId", "provider", "root", "prompt"]);
    expect(run.runId()).toMatch(/^[0-9a-f-]{36}$/);
    // a plain run writes nothing to the agent; an interactive one opens with its initialize request
    expect(run.inputs.map((m) => m.type)).toEqual(expected.interactivePermissions ? ["control_request"] : []);
    run.exit(0);
    expect(await run.result).toEqual({ sessionId: (options.sessionId as string) ?? null, errored: false });
  });

  it("gives each run its own id and listeners", async () => {
    const a = await begin();
    const firstId = a.runId();
    const events: CliAgentEvent[] = [];
    const b = runCliAgent({ provider: "codex-cli", root: "/w", prompt: "p", onEvent: (e) => events.push(e) });
    await vi.waitFor(() => expect(a.fake.calls.filter((c) => c.cmd === "agent_run")).toHaveLength(2));
    const secondId = (a.fake.calls.at(-1)!.args as Json).runId;
    expect(secondId).not.toBe(firstId);
    const line = (runId: unknown, o: Json) => a.fake.emit("agent://line", { runId, stream: "stdout", line: JSON.stringify(o) });
    line(firstId, { type: "assistant", message: { content: [{ type: "text", text: "for a" }] } });
    line(secondId, { type: "agent_message", text: "for b" });
    a.fake.emit("agent://exit", { runId: firstId, code: 0, error: null });
    a.fake.emit("agent://exit", { runId: secondId, code: 0, error: null });
    await Promise.all([a.result, b]);
    expect(a.events).toEqual([{ type: "assistant", text: "for a" }]);
    expect(events).toEqual([{ type: "assistant", text: "for b" }]);
  });

  it.each<[string, Partial<CliRunOptions>, (() => ReturnType<typeof installFakeShell>) | null, string]>([
    ["off the desktop", {}, null, "CLI 에이전트는 데스크톱 앱에서만 사용할 수 있습니다."],
    [
      "where the desktop has no agent runs",
      {},
      () => installFakeShell(async () => null, ["detect_cli_agents"]),
      "CLI 에이전트는 데스크톱 앱에서만 사용할 수 있습니다.",
    ],
    ["a provider that is no CLI agent", { provider: "openai" }, () => installFakeShell(), "CLI 에이전트가 아닌 제공자입니다: openai"],
  ])("refuses %s before any call", async (_name, options, shell, message) => {
    const fake = shell?.();
    await expect(runCliAgent({ provider: "claude-cli", root: "/w", prompt: "p", onEvent: () => {}, ...options })).rejects.toThrow(message);
    expect(fake?.calls ?? []).toEqual([]);
  });

  it("is the model services' run of a CLI agent that no provider takes", async () => {
    const off = registerProvider({ id: "openai", chat: async () => ({ text: "" }) });
    try {
      const fake = installFakeShell(async (cmd, args) => {
        if (cmd === "agent_run") setTimeout(() => fake.emit("agent://exit", { runId: (args as Json).runId, code: 0, error: null }), 0);
        return null;
      });
      const services = modelServices()!;
      expect(services.isDesktop()).toBe(true);
      expect(await services.runCliAgent({ provider: "codex-cli", root: "/w", prompt: "p", onEvent: () => {} })).toEqual({
        sessionId: null,
        errored: false,
      });
      expect(fake.calls.map((c) => c.cmd)).toEqual(["agent_run"]);
      // a desktop without agent runs offers none
      installFakeShell(async () => null, ["detect_cli_agents"]);
      expect(services.isDesktop()).toBe(false);
    } finally {
      off();
    }
  });

  it("rejects with the back end's text when the run cannot start, and listens no more", async () => {
    const fake = installFakeShell(async (cmd) =>
      cmd === "agent_run" ? Promise.reject("claude 실행 실패: No such file or directory (binary: claude)") : null,
    );
    await expect(runCliAgent({ provider: "claude-cli", root: "/w", prompt: "p", onEvent: () => {} })).rejects.toThrow(
      "claude 실행 실패: No such file or directory (binary: claude)",
    );
    expect(fake.unlistened.sort()).toEqual(["agent://exit", "agent://line"]);
    expect(fake.calls.map((c) => c.cmd)).toEqual(["agent_run"]);
  });
});

const assistant = (...content: unknown[]) => ({ type: "assistant", session_id: "s-1", message: { content } });

describe("claude's lines", () => {
  it.each<[string, unknown[], CliAgentEvent[], { errored: boolean; errorText?: string }]>([
    [
      "a blank text block and a tool_use: one tool event",
      [assistant({ type: "text", text: "  \n " }, { type: "tool_use", name: "Read", input: { file_path: "/w/a.md" } })],
      [{ type: "tool", name: "Read", detail: "/w/a.md" }],
      { errored: false },
    ],
    [
      "an empty file_path and a command: the command",
      [assistant({ type: "tool_use", name: "Bash", input: { file_path: "", path: 7, command: "ls -la" } })],
      [{ type: "tool", name: "Bash", detail: "ls -la" }],
      { errored: false },
    ],
    [
      "the detail keys in order, cut to 120 characters; a nameless tool",
      [
        assistant(
          { type: "tool_use", name: "Grep", input: { url: "u", pattern: "p" } },
          { type: "tool_use", input: { notebook_path: "😀".repeat(130) } },
          { type: "tool_use", name: "", input: { other: "x" } },
        ),
      ],
      [
        { type: "tool", name: "Grep", detail: "p" },
        { type: "tool", name: "tool", detail: "😀".repeat(120) },
        { type: "tool", name: "tool" },
      ],
      { errored: false },
    ],
    [
      "texts in order; other types, arrays and lines that are not JSON are no events",
      [
        assistant({ type: "text", text: "one" }, { type: "thinking", text: "x" }, { type: "text", text: "two" }),
        { type: "system", subtype: "init" },
        "[1,2]",
        "not json {",
        { type: "result", is_error: false, result: "fine" },
      ],
      [
        { type: "assistant", text: "one" },
        { type: "assistant", text: "two" },
      ],
      { errored: false },
    ],
    [
      "a failed result: its result text",
      [{ type: "result", is_error: true, result: "rate limited" }],
      [{ type: "error", text: "rate limited" }],
      { errored: true, errorText: "rate limited" },
    ],
    [
      "a failed result: its error",
      [{ type: "result", is_error: true, result: "", error: "bad key" }],
      [{ type: "error", text: "bad key" }],
      { errored: true, errorText: "bad key" },
    ],
    [
      "a failed result without a text",
      [{ type: "result", is_error: true }],
      [{ type: "error", text: RUN_FAILED }],
      { errored: true, errorText: RUN_FAILED },
    ],
  ])("%s", async (_name, lines, events, result) => {
    const run = await begin();
    run.out(...lines);
    run.exit(0);
    expect(run.events).toEqual(events);
    expect(await run.result).toEqual({ sessionId: lines.some((l) => typeof l === "object" && (l as Json).session_id) ? "s-1" : null, ...result });
  });

  it("tells each new session id once and answers the last one seen", async () => {
    const told: string[] = [];
    const run = await begin({ sessionId: "given", onSessionId: (id) => told.push(id) });
    run.out(
      { type: "system", session_id: "s-1" },
      { type: "system", session_id: "s-1" },
      { type: "system", session_id: "" },
      { type: "system", session_id: "s-2" },
    );
    run.exit(0);
    expect(told).toEqual(["s-1", "s-2"]);
    expect((await run.result).sessionId).toBe("s-2");
  });
});

describe("codex's lines", () => {
  it.each<[string, Json[], CliAgentEvent[]]>([
    ["an agent item's text", [{ item: { type: "agent_message", text: "hello" } }], [{ type: "assistant", text: "hello" }]],
    ["an assistant item's message", [{ item: { type: "Assistant", message: "via message" } }], [{ type: "assistant", text: "via message" }]],
    [
      "a command item",
      [{ item: { type: "command_execution", command: "x".repeat(130) } }],
      [{ type: "tool", name: "command_execution", detail: "x".repeat(120) }],
    ],
    ["a file item without a command", [{ item: { type: "file_change", command: "" } }], [{ type: "tool", name: "file_change" }]],
    [
      "a blank agent item falls through to its msg",
      [{ item: { type: "agent_message", text: " " }, msg: { type: "agent_message", message: "from msg" } }],
      [{ type: "assistant", text: "from msg" }],
    ],
    [
      "an unknown item and msg fall through to the line's type",
      [{ type: "assistant", text: "top", item: { type: "reasoning", text: "x" }, msg: { type: "token_count" } }],
      [{ type: "assistant", text: "top" }],
    ],
    [
      "a finished task's last message",
      [{ msg: { type: "task_complete", last_agent_message: "all done" } }],
      [{ type: "assistant", text: "all done" }],
    ],
    ["an error msg", [{ msg: { type: "error", message: "quota" } }], [{ type: "error", text: "quota" }]],
    ["a tool msg, named by its type", [{ msg: { type: "exec_command_begin", command: ["ls"] } }], [{ type: "tool", name: "exec_command_begin" }]],
    [
      "a plain agent message and a plain error",
      [
        { type: "agent_message", text: "plain" },
        { type: "error", message: "plain error" },
      ],
      [
        { type: "assistant", text: "plain" },
        { type: "error", text: "plain error" },
      ],
    ],
    [
      "at most one event a line",
      [{ item: { type: "agent_message", text: "a" }, msg: { type: "agent_message", message: "b" }, type: "assistant", text: "c" }],
      [{ type: "assistant", text: "a" }],
    ],
    [
      "blank texts and bare types: no event",
      [{ item: { type: "agent_message" } }, { msg: { type: "agent_message", message: "" } }, { type: "error" }, { type: "turn.started" }],
      [],
    ],
  ])("%s", async (_name, lines, events) => {
    const run = await begin({ provider: "codex-cli" });
    run.out(...lines);
    run.exit(0);
    expect(run.events).toEqual(events);
    expect((await run.result).errored).toBe(events.some((e) => e.type === "error"));
  });

  it.each<[string, Json, string]>([
    ["the thread id first", { thread_id: "t", session_id: "s", conversation_id: "c", msg: { session_id: "m" } }, "t"],
    ["then the session id", { thread_id: "", session_id: "s", conversation_id: "c", msg: { session_id: "m" } }, "s"],
    ["then the conversation id", { conversation_id: "c", msg: { session_id: "m" } }, "c"],
    ["then the msg's session id", { msg: { type: "session_configured", session_id: "m" } }, "m"],
  ])("reads the session id: %s", async (_name, line, id) => {
    const told: string[] = [];
    const run = await begin({ provider: "codex-cli", onSessionId: (s) => told.push(s) });
    run.out(line);
    run.exit(0);
    expect(told).toEqual([id]);
    expect((await run.result).sessionId).toBe(id);
  });
});

describe("the end of a run", () => {
  const twelve = Array.from({ length: 12 }, (_, i) => `stderr line ${i + 1}`);
  const lastEight = twelve.slice(4).join("\n");
  it.each<[string, () => { lines?: Json[]; stderr?: string[] }, number | null, CliAgentEvent[], Json]>([
    [
      "twelve stderr lines and code 2: the last eight as the error",
      () => ({ stderr: twelve }),
      2,
      [{ type: "error", text: lastEight }],
      { errored: true, errorText: lastEight },
    ],
    [
      "code 0 and a stderr text: one assistant event",
      () => ({ stderr: ["", "  the answer  ", "   "] }),
      0,
      [{ type: "assistant", text: "the answer" }],
      { errored: false },
    ],
    ["a null code counts as success", () => ({ stderr: ["note"] }), null, [{ type: "assistant", text: "note" }], { errored: false }],
    [
      "code -1 (killed) and nothing else",
      () => ({}),
      -1,
      [{ type: "error", text: "에이전트가 코드 -1 로 종료했습니다." }],
      { errored: true, errorText: "에이전트가 코드 -1 로 종료했습니다." },
    ],
    ["code 0 and nothing at all", () => ({}), 0, [], { errored: false }],
    [
      "a non-zero code after an event: its text, no fallback",
      () => ({ lines: [assistant({ type: "text", text: "partial" })], stderr: ["ignored"] }),
      3,
      [{ type: "assistant", text: "partial" }],
      { errored: true, errorText: exitCodeText(3), sessionId: "s-1" },
    ],
    [
      "a non-zero code after an error event keeps the event's text",
      () => ({ lines: [{ type: "result", is_error: true, result: "boom" }] }),
      1,
      [{ type: "error", text: "boom" }],
      { errored: true, errorText: "boom" },
    ],
  ])("%s", async (_name, play, code, events, result) => {
    const run = await begin();
    const { lines = [], stderr = [] } = play();
    run.err(...stderr);
    run.out(...lines);
    run.exit(code);
    expect(run.events).toEqual(events);
    expect(await run.result).toEqual({ sessionId: null, ...result });
  });

  it("ends on the first exit: later lines and exits are ignored, and the listeners go", async () => {
    const run = await begin();
    run.exit(5);
    run.out(assistant({ type: "text", text: "late" }));
    run.exit(0);
    expect(await run.result).toEqual({ sessionId: null, errored: true, errorText: exitCodeText(5) });
    expect(run.events).toEqual([{ type: "error", text: exitCodeText(5) }]);
    await vi.waitFor(() => expect(run.fake.unlistened.sort()).toEqual(["agent://exit", "agent://line"]));
  });

  it("keeps running when the caller's event handler throws", async () => {
    const run = await begin({
      onEvent: () => {
        throw new Error("caller's fault");
      },
    });
    run.out(assistant({ type: "text", text: "a" }));
    run.exit(0);
    expect(await run.result).toEqual({ sessionId: "s-1", errored: false });
  });
});

describe("cancelling", () => {
  it.each([
    ["a signal fired before the start: cancels once agent_run has returned", "before"],
    ["a signal fired while running: cancels once", "during"],
    ["a signal fired after the end: cancels nothing", "after"],
  ] as const)("%s", async (_name, when) => {
    const abort = new AbortController();
    if (when === "before") abort.abort();
    const run = await begin({ signal: abort.signal });
    if (when === "during") abort.abort();
    await flush();
    run.exit(when === "after" ? 0 : 1);
    await run.result;
    if (when === "after") abort.abort();
    await flush();
    const cancels = run.fake.calls.filter((c) => c.cmd === "agent_cancel");
    expect(cancels).toEqual(when === "after" ? [] : [{ cmd: "agent_cancel", args: { runId: run.runId() } }]);
    expect(run.cmds().indexOf("agent_run")).toBe(0);
  });

  it("resolves when cancelling fails", async () => {
    const abort = new AbortController();
    const run = await begin({ signal: abort.signal }, async (cmd) => (cmd === "agent_cancel" ? Promise.reject("gone") : null));
    abort.abort();
    await flush();
    run.exit(-1);
    expect(await run.result).toMatchObject({ errored: true });
  });
});

describe("an interactive claude run", () => {
  const interactive = (options: Partial<CliRunOptions> = {}, answer?: (cmd: string, args: Json) => Promise<unknown>) =>
    begin({ interactive: true, ...options }, answer);
  const canUse = (id: string, request: Json = {}) => ({
    type: "control_request",
    request_id: id,
    request: { subtype: "can_use_tool", tool_name: "Bash", input: { command: "ls" }, ...request },
  });
  const answers = (inputs: Json[]) => inputs.filter((m) => m.type === "control_response").map((m) => m.response);

  it("sends the prompt only after the initialize request's own response", async () => {
    const run = await interactive();
    expect(run.inputs).toEqual([{ type: "control_request", request_id: expect.any(String), request: { subtype: "initialize" } }]);
    const init = run.inputs[0].request_id as string;
    run.out({ type: "control_response", response: { subtype: "success", request_id: "someone else" } });
    await flush();
    expect(run.inputs).toHaveLength(1);
    run.out(
      { type: "control_response", response: { subtype: "success", request_id: init } },
      { type: "control_response", response: { subtype: "success", request_id: init } },
    );
    await flush();
    expect(run.inputs.slice(1)).toEqual([{ type: "user", session_id: "", message: { role: "user", content: "do it" }, parent_tool_use_id: null }]);
    // its lines read as a plain run's; the result closes the agent's input, then reads on
    run.out(assistant({ type: "text", text: "working" }), { type: "result", is_error: true, result: "refused", session_id: "s-2" });
    await flush();
    expect(run.cmds().slice(-1)).toEqual(["agent_end_input"]);
    run.exit(0);
    expect(run.events).toEqual([
      { type: "assistant", text: "working" },
      { type: "error", text: "refused" },
    ]);
    expect(await run.result).toEqual({ sessionId: "s-2", errored: true, errorText: "refused" });
  });

  it("answers two waiting requests by their ids, with the decisions as given or their defaults", async () => {
    const asked: CliPermissionRequest[] = [];
    const pending: Array<(d: CliPermissionDecision) => void> = [];
    const run = await interactive({ onPermission: (r) => (asked.push(r), new Promise((resolve) => pending.push(resolve))) });
    run.out(
      canUse("r1", { tool_use_id: "tu-1", permission_suggestions: [{ type: "addRules" }] }),
      canUse("r2", { tool_name: undefined, input: undefined }),
      canUse("r3"),
      canUse("r4", { input: { file_path: "/w/x" } }),
    );
    await flush();
    expect(asked).toEqual([
      { toolName: "Bash", input: { command: "ls" }, toolUseId: "tu-1", suggestions: [{ type: "addRules" }] },
      { toolName: "tool", input: {} },
      { toolName: "Bash", input: { command: "ls" } },
      { toolName: "Bash", input: { file_path: "/w/x" } },
    ]);
    pending[1]({ behavior: "deny", message: "not that" });
    pending[0]({ behavior: "allow", updatedInput: { command: "ls -a" } });
    pending[2]({ behavior: "deny" });
    pending[3]({ behavior: "allow" });
    await vi.waitFor(() => expect(answers(run.inputs)).toHaveLength(4));
    expect(answers(run.inputs)).toEqual([
      { subtype: "success", request_id: "r2", response: { behavior: "deny", message: "not that" } },
      { subtype: "success", request_id: "r1", response: { behavior: "allow", updatedInput: { command: "ls -a" } } },
      { subtype: "success", request_id: "r3", response: { behavior: "deny", message: DENIED } },
      { subtype: "success", request_id: "r4", response: { behavior: "allow", updatedInput: { file_path: "/w/x" } } },
    ]);
    run.exit(0);
    await run.result;
  });

  it("never answers a request the agent cancelled, even when the user answers later", async () => {
    const pending: Array<(d: CliPermissionDecision) => void> = [];
    const run = await interactive({ onPermission: () => new Promise((resolve) => pending.push(resolve)) });
    run.out(
      canUse("r1"),
      canUse("r2"),
      { type: "control_cancel_request", request_id: "r1" },
      { type: "control_cancel_request", request_id: "unknown" },
    );
    await flush();
    pending[0]({ behavior: "allow" });
    pending[1]({ behavior: "allow" });
    await flush();
    await flush();
    expect(answers(run.inputs).map((a) => (a as Json).request_id)).toEqual(["r2"]);
    run.exit(0);
    await run.result;
  });

  it.each<[string, CliRunOptions["onPermission"]]>([
    ["no handler", undefined],
    [
      "a failing handler",
      async () => {
        throw new Error("dialog closed");
      },
    ],
    ["a handler answering nothing", async () => undefined as unknown as CliPermissionDecision],
  ])("denies with its own text for %s", async (_name, onPermission) => {
    const run = await interactive({ onPermission });
    run.out(canUse("r1"));
    await vi.waitFor(() =>
      expect(answers(run.inputs)).toEqual([{ subtype: "success", request_id: "r1", response: { behavior: "deny", message: UNANSWERED } }]),
    );
    run.exit(0);
    await run.result;
  });

  it("answers other control requests as unsupported", async () => {
    const run = await interactive();
    run.out(
      { type: "control_request", request_id: 7, request: { subtype: "hook_callback" } },
      { type: "control_request", request_id: "r8", request: {} },
    );
    await flush();
    expect(answers(run.inputs)).toEqual([
      { subtype: "error", request_id: 7, error: "unsupported control request: hook_callback" },
      { subtype: "error", request_id: "r8", error: "unsupported control request: unknown" },
    ]);
    run.exit(0);
    expect(run.events).toEqual([]);
    await run.result;
  });

  it("ignores failures to write to the agent", async () => {
    const run = await interactive({ onPermission: async () => ({ behavior: "allow" }) }, async (cmd) =>
      cmd.startsWith("agent_") && cmd !== "agent_run" ? Promise.reject("input closed") : null,
    );
    run.out(canUse("r1"), { type: "result", is_error: false, session_id: "s-9" });
    await flush();
    run.exit(0);
    expect(await run.result).toEqual({ sessionId: "s-9", errored: false });
    // the initialize request, the answer and the end of input were all tried
    expect(run.cmds().sort()).toEqual(["agent_end_input", "agent_input", "agent_input", "agent_run"]);
  });
});

describe("the runner's texts in the interface's language", () => {
  afterEach(() => setLang("ko"));

  it.each([
    {
      lang: "en",
      desktopOnly: "CLI agents are only available in the desktop app.",
      notCli: "Not a CLI agent provider: gemini",
      failed: "The agent run failed",
      unanswered: "Denied because the permission request was not answered.",
      exit: "The agent exited with code -1.",
    },
    {
      lang: "ja",
      desktopOnly: "CLI エージェントはデスクトップアプリでのみ使用できます。",
      notCli: "CLI エージェントではないプロバイダーです: gemini",
      failed: "エージェントの実行に失敗しました",
      unanswered: "権限リクエストに応答がなかったため拒否されました。",
      exit: "エージェントがコード -1 で終了しました。",
    },
  ])("refuses, fails and denies in $lang", async (texts) => {
    setLang(texts.lang);
    const options = { root: "/w", prompt: "p", onEvent: () => {} };
    await expect(runCliAgent({ provider: "claude-cli", ...options })).rejects.toThrow(texts.desktopOnly);
    installFakeShell();
    await expect(runCliAgent({ provider: "gemini", ...options })).rejects.toThrow(texts.notCli);

    const asking = await begin({ interactive: true });
    asking.out(
      { type: "control_request", request_id: "r1", request: { subtype: "can_use_tool", tool_name: "Bash", input: {} } },
      { type: "result", is_error: true },
    );
    await vi.waitFor(() => expect(asking.inputs.filter((m) => m.type === "control_response")).toHaveLength(1));
    expect(asking.inputs.find((m) => m.type === "control_response")?.response).toEqual({
      subtype: "success",
      request_id: "r1",
      response: { behavior: "deny", message: texts.unanswered },
    });
    asking.exit(0);
    expect(await asking.result).toEqual({ sessionId: null, errored: true, errorText: texts.failed });
    expect(asking.events).toEqual([{ type: "error", text: texts.failed }]);

    const killed = await begin();
    killed.exit(-1);
    expect(await killed.result).toEqual({ sessionId: null, errored: true, errorText: texts.exit });
  });
});
