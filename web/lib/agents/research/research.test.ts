// Reminder research and the agent-written daily note over a fake agent run: the written-path rules,
// the prompts' lines, the notes a run puts into its reminder (or leaves), failures and the
// desktop-only refusal, with the activity and AI run each job records; today's request gathered
// from the calendar, the linked task lists and the hub's tasks.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import type { CliAgentEvent, CliRunOptions, CliRunResult } from "@/lib/ai";
import { installFakeShell } from "@/lib/client/testing";

import { readActivities } from "../activity";
import { provideOntologyContext, type OntologyContextRequest } from "../master/ontology";
import { STICKY_NOTE_KEY } from "../master/prompts";
import { readRuns } from "../runLog";
import { addTask } from "../tasks";
import { dailyNote, dailyNotePrompt, eventLine, relativeToRoot, reminderLine, researchNote, researchPrompt, writtenPath } from "./prompts";
import { DAILY_UNAVAILABLE, researchReminder, writeDailyNote, type AgentJobContext, type AgentJobDeps } from "./runs";
import { dailyRequest, writeTodayNote, type ResearchHost } from "./service";

const ROOT = "/home/u/Notes";

describe("the paths a run wrote", () => {
  it.each([
    ["Write", "/home/u/Notes/a.md", "/home/u/Notes/a.md"],
    ["Edit", "~/Notes/a.md", "~/Notes/a.md"],
    ["apply_patch", "C:\\Notes\\a.md", "C:\\Notes\\a.md"],
    ["NotebookEdit", "/x/n.ipynb", "/x/n.ipynb"],
    ["patch_apply", "/x/b.md", "/x/b.md"],
    ["Read", "/home/u/Notes/a.md", null],
    ["Write", "Notes/a.md", null],
    ["Bash", "/usr/bin/true", null],
    ["Write", undefined, null],
  ])("%s %s", (name, detail, out) => expect(writtenPath(name, detail)).toBe(out));

  it("makes them relative to the root, else keeps the last component", () => {
    expect(relativeToRoot(ROOT, "/home/u/Notes/조사/병원.md")).toBe("조사/병원.md");
    expect(relativeToRoot(`${ROOT}/`, "/home/u/Notes/a.md")).toBe("a.md");
    expect(relativeToRoot(ROOT, "/home/u/NotesOld/a.md")).toBe("a.md");
    expect(relativeToRoot(ROOT, "/tmp/out/b.txt")).toBe("b.txt");
  });

  it("picks the research note and the daily note among them", () => {
    expect(researchNote(["a.md", "b.txt", "c.md", "d.png"])).toBe("c.md");
    expect(researchNote(["b.txt", "d.png"])).toBe("d.png");
    expect(researchNote([])).toBeNull();
    expect(dailyNote(["x.md", "Daily/2026-03-04.md", "y.md"], "Daily/2026-03-04.md")).toBe("Daily/2026-03-04.md");
    expect(dailyNote(["x.md", "y.txt"], "Daily/2026-03-04.md")).toBe("x.md");
    expect(dailyNote([], "Daily/2026-03-04.md")).toBe("Daily/2026-03-04.md");
  });
});

describe("the prompts", () => {
  it("writes the day's lines: events by kind, reminders with due and overdue marks, to-dos, focus and ontology", () => {
    const due = new Date(2026, 2, 4, 9, 30).toISOString();
    expect(eventLine({ title: "워크숍", startIso: "2026-03-04", allDay: true })).toBe("종일 · 워크숍");
    expect(eventLine({ title: "회의", startIso: new Date(2026, 2, 4, 14, 5).toISOString(), allDay: false })).toBe("14:05 · 회의");
    expect(eventLine({ title: "무언가", startIso: "2026-03-04", allDay: false })).toBe("무언가");
    expect(reminderLine({ title: "보고서", dueIso: due, overdue: true })).toBe("보고서 (기한 2026-03-04 09:30) [지남]");
    expect(reminderLine({ title: "우유" })).toBe("우유");

    const request = { date: "2026-03-04", relPath: "Daily/2026-03-04.md", events: [], reminders: [{ title: "우유" }], todos: ["발표 준비"] };
    const text = dailyNotePrompt({ request, root: ROOT, workspaceName: "Notes", focus: "오늘의 핫 항목:\n1. 발표", ontology: "" });
    const lines = text.split("\n");
    expect(lines).toEqual(
      expect.arrayContaining([
        "오늘 날짜: 2026-03-04",
        `작업 폴더(워크스페이스): ${ROOT} (Notes)`,
        "오늘 일정: (없음)",
        "미리알림:",
        "- 우유",
        "진행 중 할 일:",
        "- 발표 준비",
        "1. 발표",
      ]),
    );
    expect(text).toContain("Daily/2026-03-04.md");
    expect(text).toContain('"# 2026-03-04"');
    expect(text).not.toContain("온톨로지");
    expect(dailyNotePrompt({ request, root: ROOT, workspaceName: "Notes", focus: "", ontology: "엔티티 A" })).toContain(
      "## 워크스페이스 온톨로지 컨텍스트 (관련 엔티티 — 작성 근거로 활용)\n엔티티 A",
    );
  });

  it("quotes the reminder and its request, and carries the ontology block only when there is one", () => {
    const p = { cleanTitle: "동네 치과", directive: "전화번호 찾아서 메모", date: "2026-03-04", root: ROOT, workspaceName: "Notes", ontology: "" };
    const text = researchPrompt(p);
    expect(text).toContain('미리알림 제목: "동네 치과"');
    expect(text).toContain('부가 지시: "전화번호 찾아서 메모"');
    expect(text).toContain("오늘 날짜: 2026-03-04");
    expect(text).toContain("확인 필요");
    expect(text).not.toContain("온톨로지");
    expect(researchPrompt({ ...p, ontology: "치과 — 장소" })).toContain(
      "## 워크스페이스 온톨로지 컨텍스트 (관련 지식 — 조사·기록에 활용)\n치과 — 장소",
    );
  });
});

// ---------------------------------------------------------------------------------------------
// the jobs over a fake run

interface Fake {
  ctx: AgentJobContext;
  deps: AgentJobDeps;
  told: string[];
  notes: Array<[string, string]>;
  runs: CliRunOptions[];
}

function fake(
  events: CliAgentEvent[],
  options: { result?: CliRunResult; reject?: string; files?: string[]; ctx?: Partial<AgentJobContext> } = {},
): Fake {
  const told: string[] = [];
  const notes: Array<[string, string]> = [];
  const runs: CliRunOptions[] = [];
  const files = new Set(options.files ?? []);
  return {
    told,
    notes,
    runs,
    ctx: {
      root: ROOT,
      settings: { provider: "claude-cli", model: "sonnet" },
      desktop: true,
      workspaceName: "Notes",
      notify: (m) => told.push(m),
      ...options.ctx,
    },
    deps: {
      async runCli(o) {
        runs.push(o);
        if (options.reject) throw new Error(options.reject);
        events.forEach((e) => o.onEvent(e));
        return options.result ?? { errored: false, sessionId: "s1" };
      },
      async setReminderNotes(id, text) {
        notes.push([id, text]);
      },
      exists: async (_root, rel) => files.has(rel),
      now: () => new Date(2026, 2, 4, 8, 0),
    },
  };
}

const REQUEST = { reminderId: "r1", cleanTitle: "동네 치과", directive: "전화번호 찾아서 메모" };

beforeEach(() => localStorage.clear());
afterEach(() => vi.restoreAllMocks());

describe("reminder research", () => {
  it("puts the written note's relative path into the reminder's notes, with the activities and the run", async () => {
    const f = fake(
      [
        { type: "tool", name: "WebSearch", detail: "동네 치과 전화번호" },
        { type: "tool", name: "Write", detail: `${ROOT}/조사/동네 치과.md` },
        { type: "tool", name: "Write", detail: `${ROOT}/scratch.txt` },
        { type: "assistant", text: "조사/동네 치과.md — 대표번호 02-000-0000" },
      ],
      { files: ["조사/동네 치과.md", "scratch.txt"] },
    );
    await researchReminder(f.ctx, REQUEST, f.deps);
    expect(f.notes).toEqual([["r1", "조사/동네 치과.md"]]);
    expect(f.told).toEqual(['"동네 치과" 조사 시작…', "리마인더 조사 완료 → 조사/동네 치과.md"]);
    // the Part's default permissions: neither read-only nor unattended, in the main root, with the profile's model
    expect(f.runs).toHaveLength(1);
    expect(f.runs[0]).toMatchObject({ provider: "claude-cli", model: "sonnet", root: ROOT });
    expect(f.runs[0].readOnly).toBeUndefined();
    expect(f.runs[0].bypassPermissions).toBeUndefined();
    expect(f.runs[0].interactive).toBeUndefined();
    expect(readActivities(ROOT).map((a) => [a.agentId, a.title, a.href ?? ""])).toEqual([
      ["reminder-research", "리마인더 조사 완료: 동네 치과", "조사/동네 치과.md"],
      ["reminder-research", "리마인더 조사: 동네 치과", ""],
    ]);
    expect(readActivities(ROOT)[0]).toMatchObject({
      detail: "조사/동네 치과.md — 대표번호 02-000-0000",
      hrefLabel: "동네 치과.md",
      agentName: "리마인더 조사",
    });
    expect(readRuns(ROOT)).toEqual([
      expect.objectContaining({
        kind: "reminder-research",
        status: "ok",
        trigger: "event",
        engine: "cli",
        title: "동네 치과",
        href: "조사/동네 치과.md",
      }),
    ]);
  });

  it.each([
    ["wrote nothing", [{ type: "assistant", text: "찾지 못했어요" }] as CliAgentEvent[], []],
    // a path the workspace does not hold (outside it, or cut short in the tool event) is not linked
    ["wrote a file the workspace lacks", [{ type: "tool", name: "Write", detail: "/tmp/elsewhere/x.md" }] as CliAgentEvent[], []],
  ])("leaves the reminder's notes when the run %s", async (_name, events, files) => {
    const f = fake(events, { files });
    await researchReminder(f.ctx, REQUEST, f.deps);
    expect(f.notes).toEqual([]);
    expect(f.told.at(-1)).toBe("리마인더 조사 완료");
    expect(readRuns(ROOT)[0]).toMatchObject({ status: "ok" });
    expect(readRuns(ROOT)[0].href).toBeUndefined();
  });

  it.each([
    ["a run that cannot start", { reject: "CLI 없음" }, "CLI 없음"],
    ["a failed run", { result: { errored: true, errorText: "rate limited" } }, "rate limited"],
  ])("reports %s", async (_name, options, message) => {
    const f = fake([{ type: "tool", name: "Write", detail: `${ROOT}/a.md` }], { ...options, files: ["a.md"] });
    await researchReminder(f.ctx, REQUEST, f.deps);
    expect(f.notes).toEqual([]);
    expect(f.told.at(-1)).toBe(`리마인더 조사 실패: ${message}`);
    expect(readActivities(ROOT)[0]).toMatchObject({ title: "리마인더 조사 실패: 동네 치과", detail: message });
    expect(readRuns(ROOT)[0]).toMatchObject({ kind: "reminder-research", status: "error", error: message });
  });

  it.each([
    ["off the desktop", { desktop: false }],
    ["without a main root", { root: null }],
    ["with an API profile", { settings: { provider: "openai", model: "gpt" } }],
  ])("does nothing %s", async (_name, ctx) => {
    const f = fake([], { ctx });
    await researchReminder(f.ctx, REQUEST, f.deps);
    expect([f.runs, f.told, readRuns(ROOT)]).toEqual([[], [], []]);
  });
});

describe("the daily note by a CLI agent", () => {
  const DAY = { date: "2026-03-04", relPath: "Daily/2026-03-04.md", events: [], reminders: [], todos: [] };

  it("answers the note it wrote, with the activity and the run", async () => {
    const f = fake(
      [
        { type: "tool", name: "Write", detail: `${ROOT}/Daily/2026-03-04.md` },
        { type: "assistant", text: "Daily/2026-03-04.md — 오늘은 발표 준비" },
      ],
      { files: ["Daily/2026-03-04.md"] },
    );
    expect(await writeDailyNote(f.ctx, DAY, f.deps)).toEqual({ ran: true, relPath: "Daily/2026-03-04.md" });
    expect(f.told).toEqual(["오늘 일정으로 데일리 노트를 작성하는 중…", "데일리 노트를 작성했어요 → Daily/2026-03-04.md"]);
    expect(f.runs[0].prompt).toContain("오늘 일정: (없음)");
    expect(f.runs[0].readOnly).toBeUndefined();
    expect(readActivities(ROOT).map((a) => a.title)).toEqual(["데일리 노트 작성 완료: 2026-03-04", "데일리 노트 작성: 2026-03-04"]);
    expect(readRuns(ROOT)[0]).toMatchObject({
      kind: "daily-note",
      status: "ok",
      trigger: "user",
      engine: "cli",
      title: "데일리 노트",
      href: "Daily/2026-03-04.md",
    });
  });

  it("answers ran alone for a failed run", async () => {
    const f = fake([], { result: { errored: true, errorText: "boom" } });
    expect(await writeDailyNote(f.ctx, DAY, f.deps)).toEqual({ ran: true });
    expect(f.told.at(-1)).toBe("데일리 노트 작성 실패: boom");
    expect(readRuns(ROOT)[0]).toMatchObject({ kind: "daily-note", status: "error" });
  });

  it.each([
    ["off the desktop", { desktop: false }],
    ["with an API profile", { settings: { provider: "anthropic" } }],
    ["without a profile", { settings: null }],
  ])("refuses %s and leaves the note to the plain way", async (_name, ctx) => {
    const f = fake([], { ctx });
    expect(await writeDailyNote(f.ctx, DAY, f.deps)).toEqual({ ran: false });
    expect(f.told).toEqual([DAILY_UNAVAILABLE]);
    expect(f.runs).toEqual([]);
  });
});

describe("today's request and the writer over the installed seams", () => {
  const NOW = new Date(2026, 2, 4, 12, 0);
  const at = (h: number, m = 0, day = 4) => new Date(2026, 2, day, h, m).toISOString();
  afterEach(() => delete (window as { __ORVANE__?: unknown }).__ORVANE__);

  it("gathers the day's events in order, the linked lists' reminders due by the day's end, undated ones and tasks in progress as to-dos", async () => {
    const shell = installFakeShell(async (cmd) => {
      if (cmd === "calendar_range")
        return [
          { id: "e2", title: "점심", startIso: at(12), endIso: at(13), allDay: false },
          { id: "e1", title: "스탠드업", startIso: at(9), endIso: at(9, 30), allDay: false },
        ];
      if (cmd === "reminders_incomplete")
        return [
          { id: "r1", title: "보고서", completed: false, dueIso: at(9, 0, 3), listName: "Work" },
          { id: "r2", title: "전화", completed: false, dueIso: at(17), listName: "Work" },
          { id: "r3", title: "다음 주 일", completed: false, dueIso: at(9, 0, 11), listName: "Work" },
          { id: "r4", title: "우유", completed: false, listName: "Work" },
          { id: "r5", title: "다른 목록", completed: false, dueIso: at(8), listName: "Home" },
        ];
      return null;
    });
    addTask(ROOT, { title: "발표 자료", status: "doing" });
    addTask(ROOT, { title: "아직 안 함", status: "todo" });
    const request = await dailyRequest(ROOT, ["Work"], NOW);
    expect(request).toMatchObject({ date: "2026-03-04", relPath: "Daily/2026-03-04.md", todos: ["우유", "발표 자료"] });
    expect(request.events.map((e) => e.title)).toEqual(["스탠드업", "점심"]);
    expect(request.reminders).toEqual([
      { title: "보고서", dueIso: at(9, 0, 3), overdue: true },
      { title: "전화", dueIso: at(17) },
    ]);
    const range = shell.calls.find((c) => c.cmd === "calendar_range")!.args as { start: string; end: string };
    expect([range.start, range.end]).toEqual([new Date(2026, 2, 4).toISOString(), new Date(2026, 2, 5).toISOString()]);
  });

  it("gathers nothing and runs nothing for a workspace other than the main one", async () => {
    const shell = installFakeShell(async () => []);
    const f = fake([]);
    const host: ResearchHost = { context: () => f.ctx, linkedLists: () => ["Work"] };
    expect(await writeTodayNote(host, "/elsewhere", f.deps)).toEqual({ ran: false });
    expect(f.told).toEqual([DAILY_UNAVAILABLE]);
    expect([shell.calls, f.runs]).toEqual([[], []]);
  });
});

describe("the context the jobs hand the agent", () => {
  it("asks the ontology block about the reminder (centred on its id) and the day's items with the sticky-note focus", async () => {
    const asked: OntologyContextRequest[] = [];
    const off = provideOntologyContext({
      text: async (_root, request) => {
        asked.push(request);
        return "엔티티: 동네 치과";
      },
      keywords: (texts) => texts.flatMap((t) => t.split(/\s+/)).filter(Boolean),
    });
    localStorage.setItem(STICKY_NOTE_KEY, JSON.stringify({ items: [{ text: "투자 제안서", priority: "high" }] }));
    try {
      const research = fake([]);
      await researchReminder(research.ctx, REQUEST, research.deps);
      expect(asked[0]).toMatchObject({ refs: ["r1"], terms: expect.arrayContaining(["동네", "치과", "전화번호"]) });
      expect(research.runs[0].prompt).toContain("## 워크스페이스 온톨로지 컨텍스트 (관련 지식 — 조사·기록에 활용)\n엔티티: 동네 치과");

      const daily = fake([]);
      const request = { date: "2026-03-04", relPath: "Daily/2026-03-04.md", events: [], reminders: [{ title: "은행 방문" }], todos: [] };
      await writeDailyNote(daily.ctx, request, daily.deps);
      expect(asked[1].terms).toEqual(expect.arrayContaining(["은행", "방문", "투자", "제안서"]));
      expect(daily.runs[0].prompt).toContain("1. [중요] 투자 제안서");
      expect(daily.runs[0].prompt).toContain("## 워크스페이스 온톨로지 컨텍스트 (관련 엔티티 — 작성 근거로 활용)\n엔티티: 동네 치과");
    } finally {
      off();
    }
  });
});
