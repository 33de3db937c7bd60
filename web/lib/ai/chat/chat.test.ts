// The chat controller over the real tool executor on an in-memory workspace, with a scripted
// chat call and CLI run in place of the models, the real activity log: confirmations (refused,
// cancelled), the tool-calling loop's bounds, the CLI protocol and its extractor, the global
// chat's routing, attachments and the context's memory.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { logActivity, readActivities } from "@/lib/agents";

import { applyToolEffects, executeAssistantTool } from "../tools";
import { memory, memoryWorkspaceApi } from "../tools/testing";
import type { ChatRequest, ChatResult, CliRunOptions, CliRunResult, ModelCallSettings } from "../types";
import {
  acceptRoute,
  allSessions,
  attachmentPath,
  attachmentWorkspaceId,
  balancedObject,
  cancel,
  cliToolCall,
  fallbackRoute,
  GLOBAL_CHAT_KEY,
  readAttachments,
  resetChatStore,
  resolveConfirm,
  send,
  type ChatContextSource,
  type ChatHost,
  type ChatServices,
  type ChatSession,
  type GlobalWorkspace,
} from "./index";

vi.mock("@/lib/workspace/api", async (original) => ({
  ...(await original<Record<string, unknown>>()),
  getWorkspaceApi: (root: string) => memoryWorkspaceApi(root),
}));

const R = "/w";
const HTTP: ModelCallSettings = { provider: "openai", apiKey: "k", model: "m" };
const CLI: ModelCallSettings = { provider: "claude-cli", apiKey: "", model: "", agentApprovalMode: "full-auto" };

type Reply = ChatResult | ((req: ChatRequest) => ChatResult);

interface Fakes {
  services: ChatServices;
  chats: ChatRequest[];
  runs: CliRunOptions[];
  context: ChatContextSource & { remembered: unknown[] };
}

/** Services whose chat call answers `replies` in turn and whose CLI runs answer `cliTexts` in turn. */
function fakes(replies: Reply[], cliTexts: Array<string[] | ((o: CliRunOptions) => Promise<string[]>)> = [], master: { memoryOn?: boolean } = {}): Fakes {
  const chats: ChatRequest[] = [];
  const runs: CliRunOptions[] = [];
  const remembered: unknown[] = [];
  const context = {
    remembered,
    master: () => ({ persona: "Be brief.", memory: "likes tea", memoryOn: master.memoryOn }),
    remember: (_root: string, r: unknown) => void remembered.push(r),
    logActivity: (root: string, entry: Parameters<NonNullable<ChatContextSource["logActivity"]>>[1]) => void logActivity(root, entry),
  };
  let turn = 0;
  let run = 0;
  const services: ChatServices = {
    chatComplete: async (_s, req) => {
      chats.push(structuredClone(req));
      const r = replies[Math.min(turn++, replies.length - 1)];
      return typeof r === "function" ? r(req) : r;
    },
    runCliAgent: async (o): Promise<CliRunResult> => {
      runs.push(o);
      const next = cliTexts[Math.min(run++, cliTexts.length - 1)];
      const texts = typeof next === "function" ? await next(o) : next;
      for (const text of texts) o.onEvent({ type: "assistant", text });
      return { sessionId: `s-${run}`, errored: false };
    },
    executeTool: executeAssistantTool,
    applyEffects: applyToolEffects,
    toolCalling: () => true,
    writeAttachment: async (root, relPath, a) => void memory.root(root).files.set(relPath, a.dataBase64 ?? ""),
    isDesktop: () => true,
    pageReader: () => "",
    afterCliRun: () => {},
    context: () => context,
  };
  return { services, chats, runs, context };
}

const host = (over: Partial<ChatHost> = {}): ChatHost => ({ root: R, sessionKey: R, settings: HTTP, workspaceFolders: [{ root: R, name: "w" }], ...over });
const only = (): ChatSession => allSessions()[0];
const tools = (s: ChatSession) => s.messages.filter((m) => m.kind === "tool");
const settle = () => new Promise((r) => setTimeout(r, 0));
async function until(test: () => boolean) {
  for (let i = 0; i < 200 && !test(); i++) await settle();
  expect(test()).toBe(true);
}

beforeEach(() => {
  memory.reset();
  localStorage.clear();
  resetChatStore();
  memory.note(R, "Old.md", "old text");
});
afterEach(() => resetChatStore());

describe("the tool-calling loop", () => {
  it("refuses an ask-first call, still runs the next, and returns both results in one tool entry", async () => {
    const f = fakes([
      {
        text: "",
        toolCalls: [
          { id: "a", name: "delete_note", arguments: { relPath: "Old.md" } },
          { id: "b", name: "create_note", arguments: { name: "New", content: "hello" } },
        ],
      },
      { text: "Done." },
    ]);
    const sent = send(host(), f.services, "tidy up");
    await until(() => only()?.status === "awaiting");
    expect(only().pendingConfirm).toEqual({ name: "delete_note", label: "삭제 · Old.md" });
    resolveConfirm(only().id, false);
    await sent;
    const s = only();
    expect(s.status).toBe("done");
    expect(tools(s).map((m) => [m.kind === "tool" && m.tool, m.kind === "tool" && m.state])).toEqual([
      ["delete_note", "declined"],
      ["create_note", "done"],
    ]);
    const entry = s.convo.find((m) => m.role === "tool")!;
    expect(entry.toolResults).toEqual([
      { callId: "a", name: "delete_note", content: "The user declined this action.", isError: true },
      { callId: "b", name: "create_note", content: 'Created note "New.md".', isError: false },
    ]);
    expect(memory.root(R).notes.has("Old.md")).toBe(true);
    expect(memory.root(R).notes.has("New.md")).toBe(true);
    expect(f.chats[1].messages.at(-1)?.role).toBe("tool");
    expect(readActivities(R)[0]).toMatchObject({ agentId: "master", agentName: "마스터", kind: "chat-run", title: "tidy up", detail: "도구 1회", resultDocs: ["New.md"] });
  });

  it("a cancel during a confirmation answers it no, marks the call declined as cancelled and leaves the session idle", async () => {
    const f = fakes([{ text: "", toolCalls: [{ id: "a", name: "delete_note", arguments: { relPath: "Old.md" } }, { id: "b", name: "list_notes", arguments: {} }] }]);
    const sent = send(host(), f.services, "delete it");
    await until(() => only()?.status === "awaiting");
    cancel(only().id);
    await sent;
    const s = only();
    expect(s.status).toBe("idle");
    expect(s.running).toBe(false);
    expect(tools(s)).toMatchObject([{ tool: "delete_note", state: "declined" }]);
    expect(memory.root(R).notes.has("Old.md")).toBe(true);
    expect(f.chats).toHaveLength(1);
  });

  it("never starts a ninth round: the request ends done after eight", async () => {
    const f = fakes([{ text: "", toolCalls: [{ id: "x", name: "list_notes", arguments: {} }] }]);
    await send(host(), f.services, "loop");
    expect(f.chats).toHaveLength(8);
    expect(only().status).toBe("done");
    expect(tools(only())).toHaveLength(8);
  });

  it("without a provider sets the error and sends nothing; an empty message is ignored", async () => {
    const f = fakes([{ text: "x" }]);
    await send(host({ settings: { provider: null, apiKey: "", model: "" } }), f.services, "hi");
    expect(only().error).toBe("AI 제공자가 설정되지 않았습니다. Settings에서 선택하세요.");
    await send(host(), f.services, "   ");
    expect(f.chats).toHaveLength(0);
    expect(only().messages).toEqual([]);
  });

  it("a provider failure becomes an error message and the session's error", async () => {
    const f = fakes([() => { throw new Error("openai 500: boom"); }]);
    await send(host(), f.services, "hi");
    expect(only()).toMatchObject({ status: "error", error: "openai 500: boom" });
    expect(only().messages.at(-1)).toMatchObject({ kind: "error", text: "openai 500: boom" });
  });

  it("remembers the request only with memory on, and puts the persona and memory in the system text", async () => {
    const off = fakes([{ text: "ok" }]);
    await send(host(), off.services, "first");
    expect(off.context.remembered).toEqual([]);
    expect(off.chats[0].system).toContain("Be brief.");
    expect(off.chats[0].system).not.toContain("likes tea");
    resetChatStore();
    const on = fakes([{ text: "ok" }], [], { memoryOn: true });
    await send(host({ activeRelPath: "Old.md", activeName: "Old" }), on.services, "second");
    expect(on.context.remembered).toEqual([{ text: "second", scopeLabel: "워크스페이스", activeRelPath: "Old.md" }]);
    expect(on.chats[0].system).toContain("likes tea");
  });
});

describe("the CLI loop", () => {
  it.each([
    ["broken JSON after the mark", 'ORVANE_TOOL_CALL {"name":"create_note", "arguments": {'],
    ["a tool outside the CLI tools", 'ORVANE_TOOL_CALL {"name":"update_note","arguments":{"relPath":"Old.md","content":"x"}}'],
  ])("shows %s as the answer and runs nothing", async (_case, text) => {
    const f = fakes([], [[text]]);
    await send(host({ settings: CLI }), f.services, "go");
    expect(f.runs).toHaveLength(1);
    expect(only().messages.at(-1)).toEqual(expect.objectContaining({ kind: "assistant", text }));
    expect(memory.root(R).notes.get("Old.md")).toContain("old text");
  });

  it("runs a one-line tool call and resumes the session with its result", async () => {
    // create_note is not among the CLI tools (the agent writes files itself): a folder is
    const f = fakes([], [['ORVANE_TOOL_CALL {"name":"create_folder","arguments":{"relPath":"Made"}}'], ["All done."]]);
    await send(host({ settings: CLI }), f.services, "make a note");
    expect(memory.root(R).folders.has("Made")).toBe(true);
    expect(f.runs[0]).toMatchObject({ provider: "claude-cli", root: R, bypassPermissions: true, interactive: false });
    expect(f.runs[0].prompt).toContain("ORVANE_TOOL_CALL");
    expect(f.runs[0].prompt).toMatch(/make a note$/);
    expect(f.runs[1]).toMatchObject({ sessionId: "s-1" });
    expect(f.runs[1].prompt.split("\n").slice(0, 3)).toEqual(["ORVANE_TOOL_RESULT", "name: create_folder", "status: ok"]);
    expect(only().messages.at(-1)).toMatchObject({ kind: "assistant", text: "All done." });
    expect(only().cliSessionId).toBe("s-2");
  });

  it("asks the user for an interactive run's permission and answers deny with the text", async () => {
    const decisions: unknown[] = [];
    const f = fakes([], [
      async (o) => {
        decisions.push(await o.onPermission!({ toolName: "Bash", input: { command: "rm -rf x".padEnd(250, "!") } }));
        return ["stopped"];
      },
    ]);
    const sent = send(host({ settings: { ...CLI, agentApprovalMode: "ask" } }), f.services, "clean");
    await until(() => only()?.status === "awaiting");
    expect(only().pendingConfirm).toMatchObject({ name: "Bash", label: "Bash", kind: "permission" });
    expect(only().pendingConfirm?.detail).toHaveLength(200);
    resolveConfirm(only().id, false);
    await sent;
    expect(decisions).toEqual([{ behavior: "deny", message: "사용자가 이 작업을 거부했습니다." }]);
    expect(f.runs[0].interactive).toBe(true);
  });

  it("writes an attachment where the agent reads it, and the activity title of an empty message names it", async () => {
    const f = fakes([], [["seen"]]);
    const image = { id: "i", name: "a.png", kind: "image" as const, mimeType: "image/png", size: 3, dataBase64: "AAAA" };
    await send(host({ settings: CLI, workspaceId: "ws 1" }), f.services, "", [image]);
    const written = [...memory.root(R).files.keys()];
    expect(written).toHaveLength(1);
    expect(written[0]).toMatch(/^\.orvane\/workspaces\/ws-1\/tmp\/chat\/\d+-0-a\.png$/);
    expect(f.runs[0].prompt).toContain(`- ${written[0]} (image/png)`);
    expect(readActivities(R)[0].title).toBe("📎 a.png");
  });
});

describe("the extractor", () => {
  it.each([
    ['x {"a":1} y', '{"a":1}'],
    ['{"s":"a } b"}', '{"s":"a } b"}'],
    ['{"s":"say \\"}\\" ok"} tail', '{"s":"say \\"}\\" ok"}'],
    ['pre {"a":{"b":{"c":[1,{"d":2}]}}} {"z":0}', '{"a":{"b":{"c":[1,{"d":2}]}}}'],
    ['{"open": {', null],
    ["no object", null],
  ])("%s → %s", (text, expected) => {
    expect(balancedObject(text)).toBe(expected);
  });

  it("takes arguments only as an object, and only the allowed tools", () => {
    const allowed = new Set(["read_note"]);
    expect(cliToolCall('ORVANE_TOOL_CALL {"name":"read_note","arguments":[1]}', allowed)).toEqual({ name: "read_note", arguments: {} });
    expect(cliToolCall('{"name":"read_note"} without the mark', allowed)).toBeNull();
    expect(cliToolCall('ORVANE_TOOL_CALL {"name":"delete_note","arguments":{}}', allowed)).toBeNull();
  });
});

describe("routing", () => {
  const ws = (id: string, name: string, active = false, extra: Array<{ root: string; name: string }> = []): GlobalWorkspace => ({
    workspaceId: id,
    root: `/r/${id}`,
    name,
    description: "",
    active,
    folders: [{ root: `/r/${id}`, name, main: true }, ...extra.map((f) => ({ ...f, main: false }))],
  });
  const catalog = [ws("w1", "Home", true), ws("w2", "Research", false, [{ root: "/x/papers", name: "papers" }]), ws("w3", "Travel")];

  it.each([
    ["a single name match", "add a note to research", null, "w2", "/r/w2", "medium"],
    ["a folder match", "file this under papers", null, "w2", "/x/papers", "medium"],
    ["no match keeps the previous", "hello", "w3", "w3", "/r/w3", "low"],
    ["no match and no previous takes the active", "hello", null, "w1", "/r/w1", "low"],
  ])("falls back by %s", (_case, text, previous, id, folder, confidence) => {
    const r = fallbackRoute(text, catalog, previous);
    expect([r.workspace.workspaceId, r.folderRoot, r.confidence]).toEqual([id, folder, confidence]);
  });

  it("accepts an answer by id, root or name; keeps a listed folder; cuts the reason", () => {
    expect(acceptRoute({ workspaceId: "/r/w3/", folderRoot: "/elsewhere" }, catalog)).toMatchObject({ workspace: { workspaceId: "w3" }, folderRoot: "/r/w3", confidence: "medium" });
    const r = acceptRoute({ workspaceId: "research", folderRoot: "/x/papers", confidence: "high", reason: "x".repeat(400) }, catalog)!;
    expect([r.workspace.workspaceId, r.folderRoot, r.confidence, r.reason.length]).toEqual(["w2", "/x/papers", "high", 300]);
    expect(acceptRoute({ workspaceId: "nowhere" }, catalog)).toBeNull();
  });

  it("with one workspace asks no model, and works in it", async () => {
    const f = fakes([{ text: "hi" }]);
    await send(host({ sessionKey: GLOBAL_CHAT_KEY, globalWorkspaces: [ws("w2", "Research")] }), f.services, "hello");
    expect(f.chats).toHaveLength(1);
    expect(f.chats[0].system).toContain('chose the workspace "Research"');
    expect(tools(only())[0]).toMatchObject({ tool: "select_workspace", state: "done", label: "워크스페이스 선택 · Research" });
    expect(only().routedRoot).toBe("/r/w2");
  });

  it("asks a CLI agent read-only, and routes by its JSON answer", async () => {
    const f = fakes([], [['{"workspaceId":"w3","folderRoot":"/r/w3","confidence":"high","reason":"trip"}'], ["ok"]]);
    await send(host({ sessionKey: GLOBAL_CHAT_KEY, settings: CLI, globalWorkspaces: catalog }), f.services, "plan my trip");
    expect(f.runs[0]).toMatchObject({ readOnly: true, root: "/r/w1" });
    expect(f.runs[0].prompt).toContain("중요: 도구를 사용하거나 파일을 읽고 수정하지 마세요. JSON 객체 하나만 출력하세요.");
    expect(f.runs[1]).toMatchObject({ root: "/r/w3" });
    expect(f.runs[1].prompt).toContain('GLOBAL CHAT ROUTE: Work only in the selected workspace "Travel" and cwd "/r/w3" for this turn.');
    expect(f.runs[1].sessionId).toBeUndefined();
  });
});

describe("attachments", () => {
  const file = (name: string, type: string, size: number) => ({ name, type, size, arrayBuffer: async () => new ArrayBuffer(0) });

  it("refuses three 6 MB images at the 5 MB limit, and the ninth file as too many", async () => {
    const big = await readAttachments([1, 2, 3].map((n) => file(`${n}.png`, "image/png", 6 * 1024 * 1024)), 0);
    expect(big.attachments).toEqual([]);
    expect(big.rejected).toEqual([1, 2, 3].map((n) => ({ name: `${n}.png`, reason: "too-large", maxBytes: 5_242_880 })));
    const many = await readAttachments([file("a.txt", "text/plain", 1), file("b.bin", "application/octet-stream", 1)], 8);
    expect(many.rejected).toEqual([
      { name: "a.txt", reason: "too-many" },
      { name: "b.bin", reason: "unsupported" },
    ]);
  });

  it("names the folder of a root without a workspace id by FNV-1a of the root", () => {
    // FNV-1a 32 of "a" is 0xe40c292c
    expect(attachmentWorkspaceId("a")).toBe(`workspace-${(0xe40c292c).toString(36)}`);
    expect(attachmentPath("/w", "id/x", 5, 1, "b\\c/d\u0001.txt")).toBe(".orvane/workspaces/id-x/tmp/chat/5-1-bcd.txt");
    expect(attachmentPath("/w", "", 5, 0, "//")).toMatch(/^\.orvane\/workspaces\/workspace-[0-9a-z]+\/tmp\/chat\/5-0-attachment$/);
  });
});
