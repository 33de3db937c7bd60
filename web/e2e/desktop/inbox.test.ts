// The agent inbox in the real application under Xvfb: a private Evolution Data Server whose task
// list "Errands" holds two overdue to-dos, and the fake OpenAI-style provider on 127.0.0.1. Opening
// a folder starts its analysis (never run before): the overdue card lists both to-dos, the model's
// card that passes the quality gate and the verifier joins it, the one the gate drops does not,
// and the "inbox-run" record counts the new cards; a verifier answering HTTP 500 leaves only the
// fixed cards; another device's accept in the folder's file wins over "seen" here.
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { startFakeAi, type FakeAi, type FakeAiReply, type FakeAiRequest } from "../fake-ai.mjs";
import { consent as writeConsent, privateEds } from "./eds";
import { openFolder } from "./steps";
import { until, useApp } from "./webdriver";

const eds = privateEds([["list-errands", "Errands", "Task List"]]);

const systemText = (r: FakeAiRequest): string =>
  (r.body.messages as Array<{ role: string; content: string }>).find((m) => m.role === "system")?.content ?? "";
const userText = (r: FakeAiRequest): string =>
  (r.body.messages as Array<{ role: string; content: string }>).find((m) => m.role === "user")?.content ?? "";

const GOOD = {
  kind: "today-todo",
  title: "보고서 제출 마무리",
  detail: "기한이 지난 보고서를 오늘 제출하세요.",
  priority: "high",
  action: { type: "add-todo", title: "보고서 제출 마무리" },
  brief: { subject: "보고서 제출", owner: "사용자" },
  sources: [{ kind: "reminder", label: "보고서 제출" }],
};
// counts three replies with two contacts: the gate drops it
const COUNTED = {
  kind: "today-todo",
  title: "3건 회신 보내기",
  detail: "",
  action: { type: "none" },
  brief: { subject: "회신", owner: "사용자", counterpart: "김 팀장" },
  sources: [
    { kind: "contact", label: "김 팀장" },
    { kind: "contact", label: "박 대리" },
  ],
};

interface Card {
  id: string;
  title: string;
  status: string;
  brief?: { items: unknown[] };
}
interface Run {
  kind: string;
  status: string;
  counts?: Record<string, number>;
}

describe("the agent inbox on the desktop", () => {
  let fake: FakeAi;
  let verifierFails = false;
  let base = "";
  beforeAll(() => eds.start(), 120_000);
  beforeAll(async () => {
    fake = await startFakeAi();
    fake.answerWith((r): FakeAiReply => {
      const system = systemText(r);
      if (system.includes("검증자")) {
        if (verifierFails) return { status: 500, body: '{"error":{"message":"verifier down"}}' };
        const refs = [...userText(r).matchAll(/"ref":"([^"]+)"/g)].map((m) => m[1]);
        return { text: JSON.stringify(refs.map((ref) => ({ ref, pass: true, reason: "근거 있음" }))) };
      }
      return { text: "```json\n" + JSON.stringify([GOOD, COUNTED]) + "\n```" };
    });
    await eds.peer("add-task", "Errands", "보고서 제출", "20200105T090000Z");
    await eds.peer("add-task", "Errands", "견적 확인", "20200106T090000Z");
    base = mkdtempSync(join(tmpdir(), "orvane-inbox-"));
  }, 120_000);
  afterAll(() => {
    fake?.stop();
    eds.stop();
    if (base) rmSync(base, { recursive: true, force: true });
  });
  const app = useApp(eds.env);
  const js = <T>(script: string, args: unknown[] = []) => app.session.execute<T>(script, args);

  function folder(name: string): string {
    const dir = join(base, name);
    mkdirSync(dir);
    writeFileSync(join(dir, "plan.md"), "# 계획\n\n보고서를 마무리한다.\n");
    return dir;
  }

  const storage = (root: string) => ({
    "orvane:service-addresses": JSON.stringify({ openaiApi: fake.url }),
    [`orvane:ai-settings:${root}`]: JSON.stringify({
      profiles: [{ id: "default", name: "GPT", provider: "openai", apiKey: "sk-fake", model: "gpt-4o-mini" }],
      selectedId: "default",
    }),
    [`orvane:workspace-settings:${root}`]: JSON.stringify({ todoListName: "Errands" }),
  });

  const inbox = (root: string) => js<{ suggestions: Card[]; lastRunAt: string | null } | null>(`return JSON.parse(localStorage.getItem(arguments[0]) ?? "null");`, [`orvane:agent-inbox:${root}`]);
  const runs = (root: string) => js<Run[]>(`return JSON.parse(localStorage.getItem(arguments[0]) ?? "{}").runs ?? [];`, [`orvane:ai-run-log:${root}`]);
  const finished = async (root: string) => {
    const list = await until(
      () => runs(root),
      (l) => Array.isArray(l) && l.some((r) => r.kind === "inbox-run" && r.status !== "running"),
      60_000,
    );
    return list.find((r) => r.kind === "inbox-run")!;
  };

  it("analyses a folder when it opens: the overdue card, the model's checked card, the run's count", async () => {
    writeConsent(app.env.XDG_DATA_HOME, "authorized");
    const root = folder("first");
    await openFolder(app.session, root, { storage: storage(root) });
    const run = await finished(root);
    const state = (await inbox(root))!;
    const overdue = state.suggestions.find((s) => s.id === "due-reminders");
    expect(overdue?.title).toBe("기한이 지난 할 일 2건");
    expect(overdue?.brief?.items).toHaveLength(2);
    const titles = state.suggestions.map((s) => s.title);
    expect(titles).toContain("보고서 제출 마무리");
    expect(titles).not.toContain("3건 회신 보내기");
    const fresh = state.suggestions.filter((s) => s.status === "new").length;
    expect(run).toMatchObject({ status: "ok", counts: { suggestions: fresh } });
    expect(state.lastRunAt).not.toBeNull();
    const analysis = fake.requests.find((r) => systemText(r).includes("마스터 에이전트"));
    expect(userText(analysis!)).toContain("<<<자료: 미리알림>>>");
    expect(analysis!.body.max_tokens ?? analysis!.body.max_completion_tokens).toBe(2_600);
  }, 240_000);

  it("keeps only the fixed cards when the verifier answers HTTP 500", async () => {
    verifierFails = true;
    const root = folder("second");
    await openFolder(app.session, root, { storage: storage(root) });
    await finished(root);
    const ids = (await inbox(root))!.suggestions.map((s) => s.id);
    expect(ids).toContain("due-reminders");
    expect(ids.filter((id) => id.startsWith("today:"))).toEqual([]);
  }, 240_000);

  it("takes another device's accept from the folder's file over seen", async () => {
    const root = folder("third");
    const now = new Date().toISOString();
    const seen = { id: "due-reminders", kind: "reminder", title: "기한이 지난 할 일 2건", status: "seen", action: { type: "open-reminders" }, createdAt: now };
    mkdirSync(join(root, ".orvane"));
    writeFileSync(
      join(root, ".orvane/agent-inbox.json"),
      `${JSON.stringify({ version: 1, updatedAt: Date.now(), device: "web", inbox: { suggestions: [{ ...seen, status: "done", decidedAt: Date.now() }], lastRunAt: now } }, null, 2)}\n`,
    );
    await openFolder(app.session, root, { storage: { ...storage(root), [`orvane:agent-inbox:${root}`]: JSON.stringify({ suggestions: [seen], lastRunAt: now }) } });
    const state = await until(
      () => inbox(root),
      (s) => s?.suggestions[0]?.status === "done",
      30_000,
    );
    expect(state!.suggestions).toMatchObject([{ id: "due-reminders", status: "done" }]);
  }, 120_000);
});
