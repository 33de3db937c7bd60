// @vitest-environment node
import { afterEach, describe, expect, it } from "vitest";

import { currentLang, translate } from "@/lib/i18n";

import {
  aiRunLog,
  ALL_TOOL_NAMES,
  aiTaskOf,
  callModel,
  chatComplete,
  CLI_NOT_CHAT,
  CLI_NOT_TEXT,
  completeText,
  defineAiTask,
  isUsableProfile,
  modelServices,
  NO_PROVIDER,
  provideAiTask,
  registerProvider,
  registerRunLog,
  registerTool,
  runCliAgent,
  runTool,
  toolSpecs,
  type AiProvider,
  type ModelCallSettings,
} from ".";

let undo: Array<() => void> = [];
afterEach(() => {
  undo.reverse().forEach((u) => u());
  undo = [];
});
const keep = (off: () => void) => void undo.push(off);
const settings = (provider: string | null, apiKey = "k"): ModelCallSettings => ({ provider, apiKey, model: "" });

describe("the model service", () => {
  it("is offered only while a provider is registered", () => {
    expect(modelServices()).toBeNull();
    const off = registerProvider({ id: "openai", chat: async () => ({ text: "" }) });
    expect(modelServices()).not.toBeNull();
    off();
    expect(modelServices()).toBeNull();
  });

  it("routes chat turns, single texts and CLI runs to the provider serving the profile, the latest registered first", async () => {
    const calls: string[] = [];
    keep(registerProvider({ id: "openai", chat: async (_s, r) => (calls.push(`old ${r.messages[0].content}`), { text: "old" }) }));
    keep(
      registerProvider({
        id: "openai-new",
        serves: (id) => id === "openai",
        chat: async (s, r) => (calls.push(`chat ${s.provider} ${r.system ?? "-"} ${r.messages.map((m) => m.content).join("|")}`), { text: "a" }),
      }),
    );
    keep(
      registerProvider({
        id: "claude-cli",
        runCli: async (o) => (o.onEvent({ type: "assistant", text: "done" }), { errored: false, sessionId: "s1" }),
        canRunCli: () => true,
      }),
    );
    expect(await chatComplete(settings("openai"), { messages: [{ role: "user", content: "hi" }] })).toEqual({ text: "a" });
    // a provider with chat only answers a single text as one turn with the system text
    expect(await completeText(settings("openai"), "sys", "user text")).toBe("a");
    const events: unknown[] = [];
    expect(await runCliAgent({ provider: "claude-cli", root: "/w", prompt: "p", onEvent: (e) => events.push(e) })).toEqual({
      errored: false,
      sessionId: "s1",
    });
    expect(calls).toEqual(["chat openai - hi", "chat openai sys user text"]);
    expect(events).toEqual([{ type: "assistant", text: "done" }]);
    expect(modelServices()!.isDesktop()).toBe(true);
  });

  it.each([
    ["no provider chosen", { kind: "chat", settings: settings(null), request: { messages: [] } }, translate(currentLang(), NO_PROVIDER)],
    [
      "a CLI agent asked for a chat turn",
      { kind: "chat", settings: settings("codex-cli"), request: { messages: [] } },
      translate(currentLang(), CLI_NOT_CHAT),
    ],
    [
      "a CLI agent asked for a text",
      { kind: "text", settings: settings("claude-cli"), system: "", user: "" },
      translate(currentLang(), CLI_NOT_TEXT),
    ],
    [
      "a provider nobody serves",
      { kind: "chat", settings: settings("gemini"), request: { messages: [] } },
      "no registered provider answers calls for gemini",
    ],
    [
      "a provider without CLI runs",
      { kind: "cli", options: { provider: "openai", root: "/w", prompt: "", onEvent: () => {} } },
      "no registered provider answers CLI runs for openai",
    ],
  ] as const)("refuses %s", async (_name, call, message) => {
    keep(registerProvider({ id: "openai", chat: async () => ({ text: "" }) }));
    await expect(callModel(call as Parameters<typeof callModel>[0])).rejects.toThrow(message);
  });

  it("lets a provider that serves every profile (a test's stand-in model) answer one without a provider", async () => {
    keep(registerProvider({ id: "stand-in", serves: () => true, chat: async (s) => ({ text: `for ${s.provider}` }) }));
    expect(await chatComplete(settings(null), { messages: [] })).toEqual({ text: "for null" });
  });

  it("hands its runs the one registered run log (the latest)", () => {
    expect(aiRunLog()).toBeUndefined();
    const seen: string[] = [];
    keep(registerRunLog(() => () => void seen.push("first")));
    keep(registerRunLog((root, start) => (finish) => void seen.push(`${root} ${start.kind} ${finish.status}`)));
    keep(registerProvider({ id: "local", serves: () => true } satisfies AiProvider));
    modelServices()!.runLog!("/w", { kind: "ontology", trigger: "user", engine: "llm", title: "t", detail: "" })({ status: "ok" });
    expect(seen).toEqual(["/w ontology ok"]);
  });
});

describe("the profile rule", () => {
  it.each([
    [null, false],
    [{ provider: null, apiKey: "k" }, false],
    [{ provider: "openai", apiKey: "  " }, false],
    [{ provider: "openai", apiKey: "sk" }, true],
    [{ provider: "mlx-vlm", apiKey: "" }, true],
    [{ provider: "claude-cli", apiKey: "" }, true],
    [{ provider: "codex-cli" }, true],
  ])("usable: %j → %s", (profile, usable) => expect(isUsableProfile(profile)).toBe(usable));
});

describe("the tool registry", () => {
  it("lists the registered tools, runs them by name, and answers failures as error texts", async () => {
    const parameters = { type: "object", properties: { q: { type: "string" } }, required: ["q"], additionalProperties: false };
    keep(
      registerTool({
        name: "echo",
        description: "Echoes q.",
        parameters,
        run: async (root, args) => ({ text: `${root} ${(args as { q: string }).q}`, error: false }),
      }),
    );
    keep(
      registerTool({
        name: "broken",
        description: "Fails.",
        parameters: { type: "object", properties: {} },
        run: async () => {
          throw new Error("database closed");
        },
      }),
    );
    // beside the assistant's own tools, which the face registers itself
    expect(toolSpecs().filter((s) => !ALL_TOOL_NAMES.includes(s.name))).toEqual([
      { name: "echo", description: "Echoes q.", parameters },
      { name: "broken", description: "Fails.", parameters: { type: "object", properties: {} } },
    ]);
    expect(await runTool("echo", "/w", { q: "x" })).toEqual({ text: "/w x", error: false });
    expect(await runTool("broken", "/w", {})).toEqual({ text: "database closed", error: true });
    expect(await runTool("missing", "/w", {})).toEqual({ text: "unknown tool: missing", error: true });
    expect(() => registerTool({ name: "echo", description: "", parameters: {}, run: async () => ({ text: "", error: false }) })).toThrow(
      "a tool named echo is already registered",
    );
  });
});

describe("the tasks", () => {
  it("answer the latest provided implementation until it is taken back", () => {
    const task = defineAiTask<(s: string) => string>("test.upper");
    expect(aiTaskOf(task)).toBeNull();
    const offA = provideAiTask(task, (s) => s.toUpperCase());
    const offB = provideAiTask(task, (s) => `${s}!`);
    expect(aiTaskOf(task)!("a")).toBe("a!");
    offB();
    expect(aiTaskOf(task)!("a")).toBe("A");
    offA();
    expect(aiTaskOf(task)).toBeNull();
  });
});
