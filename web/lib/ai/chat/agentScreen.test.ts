// Which roots a conversation gives its tools and whether it offers the agent-screen tools: the
// workspace chat gives the skills their root, and only an agent-screen conversation (its agent
// context, or the hub's session key "<root>::agents") gives the agent-screen tools theirs.
import { beforeEach, describe, expect, it } from "vitest";

import type { AssistantToolResult, ToolContext } from "../tools";
import type { ChatRequest, CliRunOptions, ModelCallSettings, ToolCall } from "../types";
import { allSessions, resetChatStore, send, type ChatHost, type ChatServices } from "./index";

const R = "/w";
const HTTP: ModelCallSettings = { provider: "openai", apiKey: "k", model: "m" };
const CLI: ModelCallSettings = { provider: "claude-cli", apiKey: "", model: "", agentApprovalMode: "full-auto" };

function fakes() {
  const chats: ChatRequest[] = [];
  const runs: CliRunOptions[] = [];
  const calls: Array<{ call: ToolCall; ctx: ToolContext }> = [];
  let turn = 0;
  const services: ChatServices = {
    chatComplete: async (_s, req) => {
      chats.push(req);
      return turn++ === 0 ? { text: "", toolCalls: [{ id: "a", name: "list_skills", arguments: {} }] } : { text: "Done." };
    },
    runCliAgent: async (o) => {
      runs.push(o);
      o.onEvent({ type: "assistant", text: runs.length === 1 ? 'ORVANE_TOOL_CALL {"name":"list_goals","arguments":{}}' : "Done." });
      return { sessionId: `s-${runs.length}`, errored: false };
    },
    executeTool: async (_root, call, ctx): Promise<AssistantToolResult> => {
      calls.push({ call, ctx });
      return { content: "ok" };
    },
    applyEffects: () => {},
    toolCalling: () => true,
    writeAttachment: async () => {},
    isDesktop: () => true,
    pageReader: () => "",
    afterCliRun: () => {},
    context: () => null,
  };
  return { services, chats, runs, calls };
}

const agentContext = { section: "goal", summary: "Goals (0):\nNo goals yet.", label: "Goals" };
const CASES: Array<[string, Partial<ChatHost>, boolean]> = [
  ["the workspace chat", { sessionKey: R }, false],
  ["the hub's session key", { sessionKey: `${R}::agents` }, true],
  ["an agent context", { sessionKey: `${R}::agents`, agentContext }, true],
  ["another root's hub key", { sessionKey: "/other::agents" }, false],
];

beforeEach(() => {
  localStorage.clear();
  resetChatStore();
});

describe("the tool context of a conversation", () => {
  it.each(CASES)("%s (tool calling)", async (_case, over, agentScreen) => {
    const f = fakes();
    await send({ root: R, settings: HTTP, workspaceFolders: [{ root: R, name: "w" }], sessionKey: R, ...over }, f.services, "hi");
    expect(allSessions()[0].status).not.toBe("error");
    expect(f.calls).toHaveLength(1);
    expect(f.calls[0].ctx.skillsRoot).toBe(R);
    expect(f.calls[0].ctx.agentsRoot).toBe(agentScreen ? R : undefined);
    const offered = (f.chats[0].tools ?? []).map((t) => t.name);
    expect(offered).toContain("create_skill");
    expect(offered.includes("list_goals")).toBe(agentScreen);
  });

  it.each(CASES)("%s (CLI agent)", async (_case, over, agentScreen) => {
    const f = fakes();
    await send({ root: R, settings: CLI, workspaceFolders: [{ root: R, name: "w" }], sessionKey: R, ...over }, f.services, "hi");
    expect(f.runs[0].prompt).toContain('"name":"create_skill"');
    expect(f.runs[0].prompt.includes('"name":"list_goals"')).toBe(agentScreen);
    expect(f.calls.map((c) => [c.call.name, c.ctx.agentsRoot])).toEqual([["list_goals", agentScreen ? R : undefined]]);
  });
});
