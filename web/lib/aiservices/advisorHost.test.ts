// The change advisor's host over the real settings, comments and HTTP clients: a judge asked
// through the workspace's selected profile against the fake provider server, its finding written
// as one advisor comment (diagram read by the comments' reader), the same issue refreshed next run.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";

import { startFakeAi, type FakeAi } from "@/e2e/fake-ai.mjs";
import { adviseChanges, currentModel, provideAdvisorHost, readRuns, runChangeAdvisor, type AdvisorDeps, type AdvisorRunContext } from "@/lib/agents";
import { readComments } from "@/lib/comments";
import { aiSettingsKey } from "@/lib/settings";
import { openRoot } from "@/lib/workspace";

import { advisorHostImpl } from "./advisorHost";
import { contributeAi } from "./contribute";

const ROOT = "/w/adv";
let fake: FakeAi;
let off: () => void = () => undefined;

beforeAll(async () => {
  fake = await startFakeAi();
});
afterAll(() => fake.stop());
beforeEach(() => {
  localStorage.clear();
  localStorage.setItem("orvane:service-addresses", JSON.stringify({ openaiApi: fake.url, anthropicApi: fake.url }));
  localStorage.setItem(
    aiSettingsKey(ROOT),
    JSON.stringify({ profiles: [{ id: "default", name: "x", provider: "anthropic", apiKey: "ak", model: "" }], selectedId: "default" }),
  );
  fake.reset();
  off = contributeAi();
});
afterEach(() => off());

const deps = (): AdvisorDeps => ({
  host: advisorHostImpl,
  model: currentModel(),
  readNote: async () => ({ frontMatter: {}, body: "마감 2026-03-10" }),
  exists: async () => true,
  folderDocs: async () => ({ docs: [{ relPath: "other.md", title: "other", snippet: "마감 2026-03-20", score: 1 }], noteTitles: [] }),
  ontology: async () => "",
  keywords: (texts) => texts.join(" ").split(/\s+/).filter(Boolean),
  web: async () => [],
  events: async () => [],
  focus: () => [],
  now: () => new Date(2026, 2, 1),
});

const judgeAnswer = JSON.stringify({
  findings: [
    {
      issueKey: "deadline",
      conclusion: "마감일이 다릅니다",
      evidence: [
        { ref: { relPath: "plan.md", label: "계획" }, fact: "마감 2026-03-10" },
        { ref: { relPath: "other.md", label: "other" }, fact: "마감 2026-03-20" },
      ],
      nextAction: "맞는 날짜를 확인하고 답글로 알려 주세요",
      subject: { relPath: "plan.md" },
      diagram: { type: "conflict", title: "마감", nodes: "not a list" },
    },
  ],
});

describe("the change advisor's host", () => {
  it("asks the selected profile and keeps one advisor comment per issue", async () => {
    const settings = await advisorHostImpl.callSettings(ROOT);
    expect(settings).toMatchObject({ provider: "anthropic", apiKey: "ak" });
    expect(advisorHostImpl.switches(ROOT)).toEqual({ enabled: true, webSearch: false });
    const ctx: AdvisorRunContext = {
      root: ROOT,
      workspaceName: "W",
      overview: "",
      settings: settings!,
      switches: advisorHostImpl.switches(ROOT),
      desktop: false,
      ontology: false,
      folders: [{ root: ROOT, name: "adv" }],
      noteTitles: [],
      reminders: [],
      events: [],
      contacts: [],
      mindmaps: [],
    };
    const change = { kind: "note", op: "update" as const, root: ROOT, relPath: "plan.md", title: "계획" };
    fake.script({ text: judgeAnswer });
    await adviseChanges([change], ctx, deps());
    expect(fake.requests).toHaveLength(1);
    expect(fake.requests[0].body.max_tokens).toBe(2000);
    fake.script({ text: judgeAnswer });
    await adviseChanges([change], ctx, deps());
    const advice = readComments(ROOT).filter((c) => c.author === "ai-advisor");
    expect(advice).toHaveLength(1);
    expect(advice[0]).toMatchObject({
      target: { kind: "file", root: ROOT, relPath: "plan.md" },
      advice: { issueKey: "note:deadline", seenCount: 2 },
    });
  });

  it("runs over the open workspace: its notes as documents, a secret note left out, credentials masked", async () => {
    openRoot(ROOT);
    const note = (title: string, body: string, extra = "") => ({
      markdown: `---\ntitle: ${title}\n${extra}---\n${body}\n`,
      sidecar: "",
      modifiedMs: 1,
    });
    localStorage.setItem(
      `orvane:webworkspace:${ROOT}`,
      JSON.stringify({
        "plan.md": note("계획", "출시 마감 2026-03-10\npassword: hunter2"),
        "other.md": note("다른 계획", "출시 마감 2026-03-20\napi_key=SECRETVALUE"),
        "vault.md": note("금고", "출시 비밀", "secret: v1\n"),
      }),
    );
    fake.script({ text: judgeAnswer });
    await runChangeAdvisor([{ kind: "note", op: "update", root: ROOT, relPath: "plan.md", title: "계획" }]);
    expect(fake.requests).toHaveLength(1);
    const user = JSON.stringify(fake.requests[0].body.messages);
    expect(user).toContain("[adv] other (other.md)");
    expect(user).toContain("평문 자격증명으로 보이는 값 (password)");
    for (const hidden of ["hunter2", "SECRETVALUE", "금고", "vault.md"]) expect(user).not.toContain(hidden);
    expect(readComments(ROOT).filter((c) => c.author === "ai-advisor")).toHaveLength(1);
    expect(readRuns(ROOT)[0]).toMatchObject({ kind: "change-advisor", status: "ok", href: "plan.md" });
  });

  it("runs nothing without its host", async () => {
    off();
    off = provideAdvisorHost(advisorHostImpl);
    off();
    await runChangeAdvisor([{ kind: "note", root: ROOT, relPath: "plan.md", title: "계획" }]);
    expect(fake.requests).toHaveLength(0);
  });
});
