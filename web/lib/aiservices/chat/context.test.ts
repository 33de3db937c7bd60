// The chat's context as the window provides it, through the real controller with a scripted
// chat call: the master's persona and memory under the master settings (the request remembered
// only with memory on), the Sticky Note's hot items with their rule, the ontology context asked
// for the request's keywords with the kind "chat" and centred on the open document, and a secret
// note's text reaching no request.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { chatServices, resetChatStore, send, type ChatHost, type ChatRequest, type ChatServices } from "@/lib/ai";
import { memory, memoryWorkspaceApi } from "@/lib/ai/tools/testing";
import { provideOntologyContext, readMemory, rememberDrafts, STICKY_FOCUS_RULE, STICKY_NOTE_KEY, type OntologyContextRequest } from "@/lib/agents";
import { workspaceSettingsKey } from "@/lib/settings";

import { chatContextSource } from "./context";

vi.mock("@/lib/workspace/api", async (original) => ({
  ...(await original<Record<string, unknown>>()),
  getWorkspaceApi: (root: string) => memoryWorkspaceApi(root),
}));

const R = "/w";
const asked: OntologyContextRequest[] = [];
let ontologyAnswer = "";
let offOntology = () => {};

function services(chats: ChatRequest[]): ChatServices {
  return {
    ...chatServices,
    chatComplete: async (_s, req) => {
      chats.push(structuredClone(req));
      return { text: "ok" };
    },
    toolCalling: () => true,
    context: () => chatContextSource,
  };
}

const host = (over: Partial<ChatHost> = {}): ChatHost => ({
  root: R,
  sessionKey: R,
  settings: { provider: "openai", apiKey: "k", model: "m" },
  workspaceFolders: [{ root: R, name: "w" }],
  activeRelPath: "Plan.md",
  activeName: "Plan",
  ...over,
});

const settings = (s: Record<string, unknown>) => localStorage.setItem(workspaceSettingsKey(R), JSON.stringify(s));

beforeEach(() => {
  memory.reset();
  localStorage.clear();
  resetChatStore();
  asked.length = 0;
  ontologyAnswer = "";
  offOntology = provideOntologyContext({
    text: async (_root, request) => {
      asked.push(request);
      return ontologyAnswer;
    },
    keywords: (texts) => texts.flatMap((t) => t.toLowerCase().split(/\s+/)).filter((w) => w.length >= 2),
  });
  rememberDrafts(R, [{ kind: "fact", text: "The user drinks green tea", salience: 64 }]);
});
afterEach(() => {
  offOntology();
  resetChatStore();
});

describe("the chat's context", () => {
  it("carries persona, memory, hot items with their rule and the ontology block, and remembers the request", async () => {
    settings({ masterAgentPersona: "Answer like a calm librarian." });
    localStorage.setItem(STICKY_NOTE_KEY, JSON.stringify({ items: [{ text: "Ship the launch deck", priority: "high" }] }));
    ontologyAnswer = "관련 엔티티:\n- Launch (Project)";
    const chats: ChatRequest[] = [];
    await send(host(), services(chats), "launch plan please");
    const system = chats[0].system ?? "";
    expect(system).toContain("## Master agent persona (follow it)\nAnswer like a calm librarian.");
    expect(system).toContain("The user drinks green tea");
    expect(system).toContain("## 워크스페이스 온톨로지 컨텍스트 (분석된 지식 그래프 — 작업 근거로 활용)\n관련 엔티티:\n- Launch (Project)");
    expect(system.endsWith(`1. [중요] Ship the launch deck\n${STICKY_FOCUS_RULE}`)).toBe(true);
    expect(asked).toEqual([{ terms: expect.arrayContaining(["launch", "plan", "워크스페이스"]), refs: ["Plan.md"], kindHint: "chat" }]);
    expect(readMemory(R).shortTerm.map((i) => i.text)).toContain("사용자 요청: launch plan please");
  });

  it("leaves out the memory with memory off, and every block that is empty", async () => {
    settings({ masterMemoryEnabled: false });
    const chats: ChatRequest[] = [];
    await send(host(), services(chats), "launch plan please");
    const system = chats[0].system ?? "";
    for (const absent of ["green tea", "## Master agent", "온톨로지 컨텍스트", "오늘의 핫 항목", STICKY_FOCUS_RULE]) expect(system).not.toContain(absent);
    expect(readMemory(R).shortTerm).toEqual([]);
  });

  it("carries only the recalled items with the compact setting, the request's keywords among them", async () => {
    settings({ masterMemoryCompactContext: true });
    rememberDrafts(
      R,
      Array.from({ length: 15 }, (_, i) => ({ kind: "fact" as const, text: `fact number ${i}`, salience: 66 })),
    );
    rememberDrafts(R, [{ kind: "fact", text: "The user likes launch posters", salience: 60 }]);
    const chats: ChatRequest[] = [];
    await send(host(), services(chats), "launch plan please");
    const system = chats[0].system ?? "";
    expect(system).toContain("The user likes launch posters");
    const carried = (system.match(/^- (fact number \d+|The user)/gm) ?? []).length;
    expect(carried).toBe(12);
  });

  it("sends a secret note's name, never its text", async () => {
    memory.note(R, "Vault.md", "---\nsecret: sealed\n---\nthe launch code is 0000");
    const chats: ChatRequest[] = [];
    await send(host({ activeRelPath: "Vault.md", activeName: "Vault", docScoped: true }), services(chats), "summarise this");
    expect(JSON.stringify(chats)).toContain("Vault.md");
    expect(JSON.stringify(chats)).not.toContain("launch code");
  });
});
