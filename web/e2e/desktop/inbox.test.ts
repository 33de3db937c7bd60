// The agent inbox in the real application under Xvfb: a private Evolution Data Server whose task
// list "Errands" holds two overdue to-dos, and the fake OpenAI-style provider on 127.0.0.1. Opening
// a folder starts its analysis (never run before): the overdue card lists both to-dos, the model's
// card that passes the quality gate and the verifier joins it, those failing one rule each do not,
// and the "inbox-run" record counts the new cards; a verifier answering HTTP 500 leaves only the
// fixed cards; another device's accept in the folder's file wins over "seen" here. A card's
// enrichment with a claude-cli profile starts the stand-in CLI (e2e/fixtures/agent-cli.py) once,
// in plan mode, and stores its verdict.
import { chmodSync, copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { bundle } from "../bundle";
import { startFakeAi, type FakeAi, type FakeAiReply, type FakeAiRequest } from "../fake-ai.mjs";
import { consent as writeConsent, privateEds } from "./eds";
import { openFolder } from "./steps";
import { inPage, until, useApp } from "./webdriver";

const web = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const eds = privateEds([["list-errands", "Errands", "Task List"]]);
// the application's home, with the stand-in as its `claude`
const base = mkdtempSync(join(tmpdir(), "orvane-inbox-"));
const home = join(base, "home");
mkdirSync(join(home, ".local", "bin"), { recursive: true });
copyFileSync(join(web, "e2e", "fixtures", "agent-cli.py"), join(home, ".local", "bin", "claude"));
chmodSync(join(home, ".local", "bin", "claude"), 0o755);
eds.env.HOME = home;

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

// each fails one more rule of the gate
const FAILING = [
  COUNTED,
  { ...GOOD, title: "담당자 미정 정리", brief: { subject: "정리", owner: "담당자" } },
  { ...GOOD, title: "근거 없는 정리", sources: [{ kind: "workspace", label: "워크스페이스" }] },
  { ...GOOD, title: "견적 회신하기", brief: { subject: "견적 회신", owner: "사용자" }, sources: [{ kind: "note", label: "견적서" }] },
  {
    ...GOOD,
    title: "김 팀장에게 연락",
    brief: { subject: "연락", owner: "사용자", counterpart: "김 팀장" },
    sources: [{ kind: "contact", label: "김 팀장" }],
  },
];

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
      return { text: "```json\n" + JSON.stringify([GOOD, ...FAILING]) + "\n```" };
    });
    await eds.peer("add-task", "Errands", "보고서 제출", "20200105T090000Z");
    await eds.peer("add-task", "Errands", "견적 확인", "20200106T090000Z");
  }, 120_000);
  afterAll(() => {
    fake?.stop();
    eds.stop();
    rmSync(base, { recursive: true, force: true });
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

  const inbox = (root: string) =>
    js<{ suggestions: Card[]; lastRunAt: string | null } | null>(`return JSON.parse(localStorage.getItem(arguments[0]) ?? "null");`, [
      `orvane:agent-inbox:${root}`,
    ]);
  const runs = (root: string) =>
    js<Run[]>(`return JSON.parse(localStorage.getItem(arguments[0]) ?? "{}").runs ?? [];`, [`orvane:ai-run-log:${root}`]);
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
    for (const f of FAILING) expect(titles).not.toContain(f.title);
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
    const seen = {
      id: "due-reminders",
      kind: "reminder",
      title: "기한이 지난 할 일 2건",
      status: "seen",
      action: { type: "open-reminders" },
      createdAt: now,
    };
    mkdirSync(join(root, ".orvane"));
    writeFileSync(
      join(root, ".orvane/agent-inbox.json"),
      `${JSON.stringify({ version: 1, updatedAt: Date.now(), device: "web", inbox: { suggestions: [{ ...seen, status: "done", decidedAt: Date.now() }], lastRunAt: now } }, null, 2)}\n`,
    );
    await openFolder(app.session, root, {
      storage: { ...storage(root), [`orvane:agent-inbox:${root}`]: JSON.stringify({ suggestions: [seen], lastRunAt: now }) },
    });
    const state = await until(
      () => inbox(root),
      (s) => s?.suggestions[0]?.status === "done",
      30_000,
    );
    expect(state!.suggestions).toMatchObject([{ id: "due-reminders", status: "done" }]);
  }, 120_000);

  it("enriches a card once with a plan-mode claude run and stores its verdict", async () => {
    const root = folder("fourth");
    const now = new Date().toISOString();
    const card = {
      id: "today:x:today-todo:a",
      kind: "today-todo",
      title: "계획 다듬기",
      detail: "초안을 정리",
      status: "seen",
      action: { type: "none" },
      createdAt: now,
    };
    const calls = join(home, "agent-cli-calls.jsonl");
    rmSync(calls, { force: true });
    writeFileSync(
      join(home, "agent-cli-answer.txt"),
      JSON.stringify({
        aiRunnable: true,
        aiTask: "계획 노트를 정리한다",
        diagram: {
          type: "flow",
          steps: [
            { kind: "note", label: "초안" },
            { kind: "note", label: "정리" },
          ],
        },
      }),
    );
    await openFolder(app.session, root, {
      storage: { ...storage(root), [`orvane:agent-inbox:${root}`]: JSON.stringify({ suggestions: [card], lastRunAt: now }) },
    });
    await js(`const s = document.createElement("script"); s.textContent = arguments[0]; document.head.appendChild(s); return true;`, [
      await bundle("e2e/harness/inbox.ts", "Inbox"),
    ]);
    const claude = { provider: "claude-cli", apiKey: "", model: "" };
    const enrich = () =>
      inPage<boolean>(
        app.session,
        `return await window.Inbox.enrich(${JSON.stringify(root)}, ${JSON.stringify(card.id)}, ${JSON.stringify(claude)});`,
      );
    expect(await enrich()).toBe(true);
    expect(await enrich()).toBe(false);
    expect(await inPage(app.session, `return window.Inbox.card(${JSON.stringify(root)}, ${JSON.stringify(card.id)});`)).toMatchObject({
      aiRunnable: true,
      aiTask: "계획 노트를 정리한다",
      diagram: { type: "flow" },
    });
    const started = existsSync(calls)
      ? readFileSync(calls, "utf8")
          .trim()
          .split("\n")
          .map((l) => JSON.parse(l) as { program: string; argv: string[]; cwd: string })
      : [];
    const runs = started.filter((c) => c.program === "claude" && c.argv.includes("-p"));
    expect(runs).toHaveLength(1);
    const { argv, cwd } = runs[0];
    expect(cwd).toBe(root);
    expect(argv[argv.indexOf("-p") + 1]).toContain("제안 [오늘] 계획 다듬기");
    expect(argv.slice(argv.indexOf("--permission-mode"), argv.indexOf("--permission-mode") + 2)).toEqual(["--permission-mode", "plan"]);
  }, 240_000);
});
