// The master agent in the real application under Xvfb: a private Evolution Data Server with an
// overdue to-do in "Errands" and an event today, the fake OpenAI-style provider on 127.0.0.1 and
// a notification server on the test's bus. The cycle 8 s after the folder opens ingests the
// overdue card, today's events and one model card, and posts one notification. Accepted cards
// write into EDS (read back by a second client), link a note, create an instance in the real
// graph engine; the secret-note conversion stays pending.
import { type ChildProcessWithoutNullStreams, spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { createInterface } from "node:readline";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { startFakeAi, type FakeAi, type FakeAiReply, type FakeAiRequest } from "../fake-ai.mjs";
import { consent as writeConsent, privateEds } from "./eds";
import { invoke, openFolder } from "./steps";
import { exe, until, useApp } from "./webdriver";

const eds = privateEds([["list-errands", "Errands", "Task List"]]);
const base = mkdtempSync(join(tmpdir(), "orvane-advise-"));
const root = join(base, "errands");
mkdirSync(root);
writeFileSync(join(root, "plan.md"), "# 계획\n\n보고서를 마무리한다.\n");
writeFileSync(join(root, "meeting.md"), "# 회의록\n");
const graphRoot = root.normalize("NFC").replace(/[\\/]+$/, "");

const messages = (r: FakeAiRequest) => r.body.messages as Array<{ role: string; content: string }>;
const systemText = (r: FakeAiRequest) => messages(r).find((m) => m.role === "system")?.content ?? "";
const userText = (r: FakeAiRequest) => messages(r).find((m) => m.role === "user")?.content ?? "";

interface Card {
  id: string;
  status: string;
  title: string;
}

describe("the master agent on the desktop", () => {
  let fake: FakeAi;
  let server: ChildProcessWithoutNullStreams;
  const notices: string[] = [];
  beforeAll(() => eds.start(), 120_000);
  beforeAll(async () => {
    fake = await startFakeAi();
    fake.answerWith((r): FakeAiReply => {
      const system = systemText(r);
      const user = userText(r);
      if (system.includes("판정자")) {
        const refs = [...user.matchAll(/^\[([^\]]+)\]/gm)].map((m) => m[1]);
        return { text: JSON.stringify(refs.map((ref) => ({ ref, mine: true, reason: "내 일정" }))) };
      }
      if (system.includes("검증자")) {
        const refs = [...user.matchAll(/"ref":"([^"]+)"/g)].map((m) => m[1]);
        return { text: JSON.stringify(refs.map((ref) => ({ ref, pass: true }))) };
      }
      if (system.includes("마스터 에이전트예요. 워크스페이스의 최근")) {
        return {
          text: JSON.stringify({
            recommendations: [
              {
                title: "보고서 초안 마무리",
                detail: "계획 노트의 보고서를 오늘 마무리하세요.",
                priority: 70,
                brief: { subject: "보고서 마무리", owner: "사용자" },
                sources: [{ kind: "note", label: "계획", relPath: "plan.md" }],
              },
            ],
            remember: { long: ["사용자는 보고서를 계획 노트에서 관리한다"] },
          }),
        };
      }
      return { text: "{}" };
    });
    await eds.peer("add-task", "Errands", "보고서 제출", "20200105T090000Z");
    server = spawn(join(dirname(exe), "orvane_fake_notifications"), [], { stdio: "pipe", env: { ...process.env, ...eds.env } });
    await new Promise<void>((resolve, reject) => {
      server.once("exit", (code) => reject(new Error(`notification server ended: ${code}`)));
      createInterface({ input: server.stdout }).on("line", (line) => (line === "ready" ? resolve() : notices.push(line)));
    });
  }, 120_000);
  afterAll(() => {
    server?.stdin.end();
    fake?.stop();
    eds.stop();
    rmSync(base, { recursive: true, force: true });
  });
  const app = useApp(eds.env);
  const js = <T>(script: string, args: unknown[] = []) => app.session.execute<T>(script, args);
  const inbox = () =>
    js<{ suggestions: Card[] } | null>(`return JSON.parse(localStorage.getItem(arguments[0]) ?? "null");`, [`orvane:agent-inbox:${root}`]);

  it("ingests the overdue card, today's events and one model card, and posts one notification", async () => {
    writeConsent(app.env.XDG_DATA_HOME, "authorized");
    await openFolder(app.session, root, {});
    const start = new Date(Date.now() + 3_600_000);
    const end = new Date(start.getTime() + 1_800_000);
    if (start.getDate() !== new Date().getDate()) (start.setTime(Date.now() + 60_000), end.setTime(Date.now() + 120_000));
    expect(
      await invoke(app.session, "calendar_create", { input: { title: "고객 미팅", startIso: start.toISOString(), endIso: end.toISOString() } }),
    ).toEqual({ id: expect.any(String) });
    await openFolder(app.session, root, {
      storage: {
        "orvane:service-addresses": JSON.stringify({ openaiApi: fake.url }),
        [`orvane:ai-settings:${root}`]: JSON.stringify({
          profiles: [{ id: "default", name: "GPT", provider: "openai", apiKey: "sk-fake", model: "gpt-4o-mini" }],
          selectedId: "default",
        }),
        [`orvane:workspace-settings:${root}`]: JSON.stringify({ todoListName: "Errands" }),
        [`orvane:workspace-info:${root}`]: JSON.stringify({ overview: "보고서와 고객 미팅을 준비하는 작업 공간" }),
      },
    });
    const state = await until(inbox, (s) => (s?.suggestions ?? []).some((c) => c.id === "master:llm:0"), 60_000);
    const ids = state!.suggestions.map((c) => c.id);
    expect(ids).toEqual(expect.arrayContaining(["master:overdue", "master:today-events", "master:llm:0"]));
    // the master's one notification (the Do now agenda posts its own beside it)
    const masterNotices = () => notices.filter((n) => (JSON.parse(n) as { summary: string }).summary.startsWith("Master agent"));
    await expect.poll(() => masterNotices().length, { timeout: 10_000 }).toBe(1);
    const notice = JSON.parse(masterNotices()[0]) as { summary: string; body: string };
    expect(notice.summary).toBe("Master agent · errands");
    expect(notice.body.split("\n")[0]).toMatch(/^1\. /);
    const master = fake.requests.find((r) => systemText(r).includes("마스터 에이전트예요. 워크스페이스의 최근"))!;
    expect(master.body.max_tokens ?? master.body.max_completion_tokens).toBe(1_500);
    expect(userText(master)).toContain("<<<자료: 워크스페이스 자료>>>");
  }, 240_000);

  it("accepted cards write into EDS, link a note, create an instance and leave the secret conversion pending", async () => {
    const now = new Date().toISOString();
    const start = new Date(Date.now() + 86_400_000);
    const end = new Date(start.getTime() + 3_600_000);
    const cards = [
      { id: "t1", kind: "today-todo", title: "영수증 정리", status: "seen", action: { type: "add-todo", title: "영수증 정리" }, createdAt: now },
      {
        id: "t2",
        kind: "schedule",
        title: "리뷰 회의",
        status: "seen",
        action: { type: "create-calendar-event", title: "리뷰 회의", startIso: start.toISOString(), endIso: end.toISOString() },
        createdAt: now,
      },
      {
        id: "t3",
        kind: "connection",
        title: "계획과 회의록 연결",
        status: "seen",
        action: { type: "connect", root, relPath: "plan.md", targetLabel: "회의록", targetRelPath: "meeting.md" },
        createdAt: now,
      },
      {
        id: "t4",
        kind: "general",
        title: "김 인스턴스",
        status: "seen",
        action: { type: "create-object", objectType: "Person", title: "Kim", primaryKey: "Kim", props: {} },
        createdAt: now,
      },
      {
        id: "t5",
        kind: "general",
        title: "비밀로",
        status: "seen",
        action: { type: "convert-to-secret", root, relPath: "meeting.md" },
        createdAt: now,
      },
    ];
    await openFolder(app.session, root, {
      storage: {
        [`orvane:workspace-settings:${root}`]: JSON.stringify({ todoListName: "Errands", masterAgentEnabled: false }),
        [`orvane:agent-inbox:${root}`]: JSON.stringify({ suggestions: cards, lastRunAt: now }),
        // getting started done: the rail shows the hub
        [`orvane:onboarding:${root}`]: JSON.stringify({ dismissed: true, aiAutoDefaulted: false }),
      },
    });
    expect(await invoke<{ connected: boolean }>(app.session, "graphdb_open", { root: graphRoot })).toMatchObject({ connected: true });
    await js(
      `[...document.querySelectorAll("button")].find((b) => (b.getAttribute("aria-label") ?? b.textContent ?? "").trim() === "Agents")?.click(); return true;`,
    );
    await until(
      () => js<boolean>(`return !!document.querySelector('[data-testid="inbox-card"][data-id="t1"]');`),
      (v) => v,
      20_000,
    );
    const accept = async (id: string) => {
      await js(`document.querySelector('[data-testid="inbox-card"][data-id="' + arguments[0] + '"] .orv-inbox__accept').click(); return true;`, [id]);
    };
    for (const id of ["t1", "t2", "t3", "t4", "t5"]) {
      await accept(id);
      const got = await until(
        () => inbox(),
        (s) => id === "t5" || s?.suggestions.find((c) => c.id === id)?.status === "done",
        20_000,
      );
      if (id !== "t5") expect([id, got?.suggestions.find((c) => c.id === id)?.status]).toEqual([id, "done"]);
    }
    const tasks = await eds.peer<Array<{ summary: string }>>("tasks", "Errands");
    expect(tasks.map((t) => t.summary)).toContain("영수증 정리");
    const events = await eds.peer<Array<{ summary: string }>>("events");
    expect(events.map((e) => e.summary)).toContain("리뷰 회의");
    expect(readFileSync(join(root, "plan.md"), "utf8")).toContain("> [!link] 연결: [[meeting]]");
    const objects = await invoke<Array<{ id: string; title: string }>>(app.session, "graphdb_list_objects", {
      root: graphRoot,
      objectType: "Person",
      limit: 10,
    });
    expect(objects.map((o) => [o.id, o.title])).toEqual([["obj:person:kim", "Kim"]]);
    await until(
      () => js<boolean>(`return !!document.querySelector('[role="dialog"]');`),
      (v) => v,
      10_000,
    );
    const after = (await inbox())!.suggestions;
    expect(after.find((c) => c.id === "t5")?.status).toBe("seen");
  }, 240_000);
});
