// The AI services put together: the HTTP clients serve the model service (what the graph's runs
// take), and the mind map's "Find related items" asks the workspace's chat profile once, against
// the fake provider server.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";

import { startFakeAi, type FakeAi } from "@/e2e/fake-ai.mjs";
import { aiTaskOf, DEFAULT_MODELS, HTTP_PROVIDERS, modelServices, registerProvider } from "@/lib/ai";
import { gitWriters } from "@/lib/git";
import { mindmapAiTask, type Candidate, type SuggestRequest } from "@/lib/mindmap";
import { aiSettingsKey, providerInfo } from "@/lib/settings";
import { aiRewriteOf } from "@/lib/workspace";

import { contributeAi } from "./contribute";
import { find, readFindAnswer } from "./find";

let fake: FakeAi;
let off: () => void = () => undefined;
beforeAll(async () => {
  fake = await startFakeAi();
  localStorage.setItem("orvane:service-addresses", JSON.stringify({ openaiApi: fake.url, anthropicApi: fake.url }));
});
afterAll(() => fake.stop());
beforeEach(() => fake.reset());
afterEach(() => off());

const candidates: Candidate[] = [
  { id: "/w::Plan.md", kind: "note", title: "Plan", snippet: "launch  in\nMay", root: "/w", relPath: "Plan.md" },
  { id: "r1", kind: "reminder", title: "Call Ann", listName: "Work" },
];
const request = (title = "Launch", list = candidates): SuggestRequest => ({
  context: { title, parentTitle: "2026", siblingTitles: ["Hiring"] },
  terms: ["launch"],
  candidates: list,
});
const openai = { provider: "openai", apiKey: "sk", model: "" };

describe("the contribution", () => {
  it("serves every HTTP provider through the model service and provides the mind map's aids", () => {
    expect(modelServices()).toBeNull();
    off = contributeAi();
    expect(modelServices()).not.toBeNull();
    expect(aiTaskOf(mindmapAiTask)?.suggestRefs).toBeTypeOf("function");
    expect(aiRewriteOf("markdown")).toBeTypeOf("function");
    expect(aiRewriteOf("html")).toBeTypeOf("function");
    expect(gitWriters()).not.toBeNull();
    off();
    expect(modelServices()).toBeNull();
    expect(aiTaskOf(mindmapAiTask)).toBeNull();
    expect(aiRewriteOf("markdown")).toBeUndefined();
    expect(gitWriters()).toBeNull();
  });

  it("falls back to the catalogue's default models", () => {
    for (const id of HTTP_PROVIDERS) expect(DEFAULT_MODELS[id], id).toBe(providerInfo(id).defaultModel);
  });

  it("answers a topic's related items from the workspace's chat profile", async () => {
    off = contributeAi();
    localStorage.setItem(
      aiSettingsKey("/w"),
      JSON.stringify({ profiles: [{ id: "default", name: "x", provider: "anthropic", apiKey: "ak", model: "" }], selectedId: "default" }),
    );
    fake.script({
      text: '```json\n{"suggestions":[{"ref":"/w::Plan.md","label":"Plan","kind":"note","reason":"the launch plan"}],"enrichment":{"dueDate":"2026-05-01"}}\n```',
    });
    const answer = await aiTaskOf(mindmapAiTask)!.suggestRefs("/w", request());
    expect(answer).toEqual({
      suggestions: [{ ref: "/w::Plan.md", label: "Plan", kind: "note", reason: "the launch plan" }],
      enrichment: { dueDate: "2026-05-01" },
    });
    expect(fake.requests).toHaveLength(1);
    const body = fake.requests[0].body;
    expect(fake.requests[0].headers["x-api-key"]).toBe("ak");
    expect(body.max_tokens).toBe(1200);
    expect(body.system).toContain("최대 6개");
    expect(body.messages).toEqual([
      {
        role: "user",
        content:
          "토픽: Launch\n상위 토픽: 2026\n형제 토픽: Hiring\n핵심어: launch\n\n후보:\n[/w::Plan.md] (note) Plan — launch in May\n[r1] (reminder) Call Ann 목록: Work",
      },
    ]);
  });
});

describe("the text tasks on a folder's chat profile", () => {
  const profile = (provider: string, apiKey: string, model = "") =>
    JSON.stringify({ profiles: [{ id: "default", name: "x", provider, apiKey, model }], selectedId: "default" });

  it("rewrites a note's range with the folder's profile", async () => {
    off = contributeAi();
    localStorage.setItem(aiSettingsKey("/w"), profile("openai", "sk-w", "gpt-4o-mini"));
    fake.script({ text: "```markdown\n- uno\n```" });
    const out = await aiRewriteOf("markdown")!({ markdown: "- one", instruction: "Spanish", selection: "- one", root: "/w", relPath: "Plan.md" });
    expect(out).toBe("- uno");
    expect(fake.requests).toHaveLength(1);
    expect(fake.requests[0].headers.authorization).toBe("Bearer sk-w");
    expect(fake.requests[0].body).toMatchObject({ model: "gpt-4o-mini", max_tokens: 4000 });
  });

  it("drafts a commit message with the repository's profile, or, for a folder without one, the view's provider", async () => {
    off = contributeAi();
    localStorage.setItem(aiSettingsKey("/w"), profile("anthropic", "ak-w"));
    const context = { branch: "main", staged: true, diff: "+x", files: ["a.ts"], recentSubjects: [] };
    fake.script({ text: "feat: x\n" }, { text: "fix: y" });
    const chosen = { provider: "openai", apiKey: "sk-view" };
    expect(await gitWriters()!.writeCommitMessage(chosen, { ...context, root: "/w" })).toBe("feat: x");
    expect(await gitWriters()!.writeCommitMessage(chosen, { ...context, root: "/elsewhere/wt" })).toBe("fix: y");
    expect(fake.requests.map((r) => [r.path, r.headers["x-api-key"] ?? r.headers.authorization])).toEqual([
      ["/v1/messages", "ak-w"],
      ["/v1/chat/completions", "Bearer sk-view"],
    ]);
  });
});

describe("find", () => {
  it.each([
    ["a CLI agent", { provider: "claude-cli", apiKey: "", model: "" }, request()],
    ["a profile without a key", { provider: "openai", apiKey: " ", model: "" }, request()],
    ["no provider", { provider: null, apiKey: "k", model: "" }, request()],
    ["no candidates", openai, request("Launch", [])],
    ["a blank title", openai, request("  ")],
  ])("asks nothing for %s", async (_name, settings, req) => {
    off = registerProvider({ id: "openai", chat: async () => Promise.reject(new Error("asked")) });
    expect(await find(settings, req)).toEqual({ suggestions: [] });
  });

  it("answers the empty result when the call fails", async () => {
    off = contributeAi();
    fake.script({ status: 500, body: "down" });
    expect(await find(openai, request())).toEqual({ suggestions: [] });
    expect(fake.requests).toHaveLength(1);
  });

  it("keeps at most 6 suggestions with a ref, each once, with reasons and the memo cut and a real date only", () => {
    const many = Array.from({ length: 9 }, (_, i) => ({ ref: `r${i % 8}`, label: ` L${i} `, kind: "note", reason: "x".repeat(200) }));
    const answer = readFindAnswer(
      `Here: ${JSON.stringify({ suggestions: [{ label: "no ref" }, many[0], ...many], enrichment: { note: "n".repeat(700), dueDate: "2026-02-30" } })}`,
    );
    expect(answer.suggestions.map((s) => s.ref)).toEqual(["r0", "r1", "r2", "r3", "r4", "r5"]);
    expect(answer.suggestions[0]).toEqual({ ref: "r0", label: "L0", kind: "note", reason: "x".repeat(120) });
    expect(answer.enrichment).toEqual({ note: "n".repeat(600) });
    expect(readFindAnswer("no json")).toEqual({ suggestions: [] });
    expect(readFindAnswer('{"suggestions":"none","enrichment":{"dueDate":"2026-12-31"}}')).toEqual({
      suggestions: [],
      enrichment: { dueDate: "2026-12-31" },
    });
  });
});
