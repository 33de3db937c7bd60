// The master's cycle (its post-processing, heuristics, text splitting and the unchanged second
// cycle), cards as tasks, the accepted actions that need no desktop, the screening of cards and
// the workspace analysis.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { installFakeShell } from "@/lib/client/testing";
import type { ChatRequest, ModelCallSettings } from "@/lib/ai";
import { createFakeWorkspace } from "@/lib/workspace/sync/testing";

const fake = vi.hoisted(() => ({ ws: null as unknown as ReturnType<typeof createFakeWorkspace> }));
// the in-memory workspace with notes read, saved (their bodies) and scanned
vi.mock("@/lib/workspace/api", async (original) => {
  const notes = (root: string) => [...(fake.ws.files.get(root) ?? new Map<string, string>()).entries()].filter(([p]) => p.endsWith(".md"));
  return {
    ...(await original<object>()),
    getWorkspaceApi: (root: string) => ({
      ...fake.ws.api(root),
      scan: async () =>
        notes(root).map(([relPath, text], i) => ({ relPath, name: relPath.replace(/\.md$/, ""), modifiedMs: i, downloaded: true, text })),
      readNote: async (relPath: string) => {
        const text = fake.ws.text(root, relPath);
        if (text === undefined) throw new Error(`missing ${relPath}`);
        return { relPath, name: relPath, meta: { title: relPath }, markdownBody: text, blocks: null, header: null };
      },
      saveNote: async (note: { relPath: string; markdownBody: string }) => fake.ws.put(root, note.relPath, note.markdownBody),
    }),
  };
});

import { readWorkspaceInfo, writeWorkspaceInfo } from "@/lib/workspace";

import { readRuns } from "../runLog";
import { readTasks } from "../tasks";
import { addMember } from "../team";
import { emptyMemory, writeMemory, type MemoryItem } from "../master";
import type { HubModel } from "../master";
import { cardToTask, provideReviewOpener, runInboxAction } from "./actions";
import { provideInboxHost, DEFAULT_SWITCHES, type AgentSwitches } from "./host";
import { masterHeuristics, readMasterAnswer, splitText } from "./masterCycle";
import { cycleNow, resetMasterCycles } from "./masterService";
import type { InboxSuggestion } from "./model";
import { resetScreening, screenCards } from "./screening";
import { acceptSuggestion, provideInboxActionRunner } from "./service";
import type { InboxSnapshot } from "./snapshot";
import { readInbox, writeInbox } from "./store";
import { analyzeWorkspace } from "./workspaceAnalysis";

const ROOT = "/home/u/Notes";
const NOW = new Date(2026, 2, 2, 10, 0).getTime();
const openai: ModelCallSettings = { provider: "openai", apiKey: "sk", model: "m" };

const card = (id: string, over: Partial<InboxSuggestion> = {}): InboxSuggestion => ({
  id,
  kind: "general",
  title: id,
  detail: "",
  priority: 50,
  status: "new",
  action: { type: "none" },
  createdAt: "2026-03-01T00:00:00.000Z",
  ...over,
});

const snapshot = (over: Partial<InboxSnapshot> = {}): InboxSnapshot => ({
  root: ROOT,
  roots: [ROOT],
  workspaceName: "Notes",
  overview: "",
  noteCount: 2,
  rootNoteCount: 2,
  folderCount: 1,
  emptyNoteCount: 0,
  fileCount: 0,
  hasTeam: true,
  notes: [
    { relPath: "plan.md", title: "계획", modifiedMs: 2 },
    { relPath: "meeting.md", title: "회의록", modifiedMs: 1 },
  ],
  openTodos: [],
  dueReminders: [
    { id: "r1", title: "보고서 제출", completed: false, dueIso: "2026-02-27T09:00:00Z" },
    { id: "r2", title: "견적 확인", completed: false, dueIso: "2026-02-28T09:00:00Z" },
  ],
  upcomingEvents: [],
  excerpts: [],
  documents: [],
  capabilities: {
    agents: [],
    skills: [],
    workflows: [{ id: "wf-1", name: "주간 보고", description: "", nodeCount: 2, outline: "", hasExecutors: false }],
  },
  ...over,
});

const memoryItem = (over: Partial<MemoryItem>): MemoryItem => ({
  id: `${over.kind ?? "observation"}:${over.text ?? "x"}`,
  scope: "long",
  kind: "observation",
  text: "x",
  salience: 70,
  createdAt: "2026-02-20T00:00:00.000Z",
  lastSeenAt: "2026-03-01T00:00:00.000Z",
  reinforced: 1,
  ...over,
});

let switches: AgentSwitches = DEFAULT_SWITCHES;
let undoHost: () => void = () => undefined;
let undoRunner: () => void = () => undefined;

beforeEach(() => {
  fake.ws = createFakeWorkspace();
  localStorage.clear();
  installFakeShell();
  resetMasterCycles();
  resetScreening();
  switches = { ...DEFAULT_SWITCHES };
  undoHost = provideInboxHost({ callSettings: async () => null, switches: () => switches });
  undoRunner = provideInboxActionRunner(runInboxAction);
});
afterEach(() => {
  undoHost();
  undoRunner();
  vi.useRealTimers();
});

describe("the master's model recommendations", () => {
  const rec = (over: Record<string, unknown>) => ({ title: "제안", detail: "d", priority: 70, sources: [{ kind: "note", label: "계획" }], ...over });
  const caps = snapshot().capabilities;

  it.each([
    ["an add-todo action becomes none", rec({ action: { type: "add-todo", title: "x" } }), { action: { type: "none" } }],
    [
      "a workflow not among the capabilities becomes none",
      rec({ action: { type: "run-workflow", workflowId: "wf-9" } }),
      { action: { type: "none" } },
    ],
    [
      "a known workflow is kept with its name",
      rec({ action: { type: "run-workflow", workflowId: "wf-1" } }),
      { action: { type: "run-workflow", workflowId: "wf-1", workflowName: "주간 보고" } },
    ],
    ["a priority is rounded", rec({ priority: 71.6 }), { priority: 72 }],
    ["a priority above 100 is clamped", rec({ priority: 140 }), { priority: 100 }],
    ["a priority below 0 is clamped", rec({ priority: -3 }), { priority: 0 }],
    ["no priority is 50", rec({ priority: "high" }), { priority: 50, kind: "general" }],
  ])("%s", (_name, raw, expected) => {
    const [r] = readMasterAnswer(JSON.stringify({ recommendations: [raw] }), caps).recommendations;
    expect(r).toMatchObject({ id: "master:llm:0", ...expected });
  });

  it("keeps four, drops blank titles before counting, and reads the memory drafts", () => {
    const answer = JSON.stringify({
      recommendations: [
        rec({ title: "  " }),
        rec({ title: "a" }),
        rec({ title: "b" }),
        rec({ title: "c" }),
        rec({ title: "d" }),
        rec({ title: "e" }),
      ],
      remember: { short: ["관찰"], long: ["통찰", { text: "사실", kind: "fact" }, { text: "이상한", kind: "bogus" }] },
    });
    const out = readMasterAnswer(answer, caps);
    expect(out.recommendations.map((r) => [r.id, r.title])).toEqual([
      ["master:llm:0", "a"],
      ["master:llm:1", "b"],
      ["master:llm:2", "c"],
      ["master:llm:3", "d"],
    ]);
    expect(out.drafts.map((d) => [d.kind, d.scope, d.text])).toEqual([
      ["observation", "short", "관찰"],
      ["insight", "long", "통찰"],
      ["fact", "long", "사실"],
      ["insight", "long", "이상한"],
    ]);
  });
});

describe("the master's heuristics", () => {
  it("raises the overdue card at 90, or 96 when a recalled reminder memory names one of them", () => {
    const plain = masterHeuristics(snapshot(), [], [], NOW);
    expect(plain.recommendations[0]).toMatchObject({
      id: "master:overdue",
      title: "기한 지난 할 일 2건",
      priority: 90,
      action: { type: "open-reminders" },
    });
    expect(plain.recommendations[0].detail).toBe("보고서 제출, 견적 확인. 오늘 처리하거나 일정을 다시 잡아보세요.");
    expect(plain.drafts.filter((d) => d.sourceKind === "reminder").map((d) => d.text)).toEqual([
      "기한 지난 할 일: 보고서 제출",
      "기한 지난 할 일: 견적 확인",
    ]);

    const again = masterHeuristics(
      snapshot(),
      [],
      [memoryItem({ text: "기한 지난 할 일: 보고서 제출", tags: ["보고서 제출"], sourceKind: "reminder" })],
      NOW,
    );
    expect(again.recommendations[0].priority).toBe(96);
    expect(again.recommendations[0].detail).toMatch(/— 이전 추론에서도 미뤄졌어요\. 지금 처리하거나 일정을 다시 잡아보세요\.$/);
  });

  it("skips recalled items the cycle wrote itself and dates an insight", () => {
    const recalled = [
      memoryItem({ kind: "commitment", text: "최근 작업: 계획", salience: 80 }),
      memoryItem({ kind: "insight", text: "오늘 일정: 회의", salience: 90 }),
      memoryItem({ kind: "commitment", text: "분기 보고서 초안을 금요일까지 보내기로 함", salience: 60 }),
      memoryItem({ kind: "insight", text: "사용자는 오전에 집중 작업을 한다", salience: 70, reinforced: 3 }),
    ];
    const { recommendations } = masterHeuristics(snapshot({ dueReminders: [] }), [], recalled, NOW);
    expect(recommendations.map((r) => [r.id.split(":").slice(0, 2).join(":"), r.priority])).toEqual([
      ["master:commit", 64],
      ["master:insight", 50],
    ]);
    expect(recommendations[1].detail).toBe("추론 3회에 걸쳐 반복 관찰됐어요 (최근 2026-03-01).");
    const once = masterHeuristics(
      snapshot({ dueReminders: [] }),
      [],
      [memoryItem({ kind: "insight", text: "사용자는 오전에 집중 작업을 한다", salience: 70 })],
      NOW,
    );
    expect(once.recommendations[0].detail).toBe("2026-02-20에 관찰된 내용이에요.");
  });
});

describe("text splitting", () => {
  it.each([
    ["a short text is the title", "짧은 제목이에요", { title: "짧은 제목이에요", detail: "" }],
    [
      "before a bracket",
      "분기 보고서를 금요일까지 마무리하기 (팀장님 요청, 초안은 이미 있음 상태)",
      { title: "분기 보고서를 금요일까지 마무리하기", detail: "팀장님 요청, 초안은 이미 있음 상태" },
    ],
    [
      "after a sentence end",
      "보고서 초안을 먼저 정리하세요. 그다음 팀에 공유하고 의견을 받아 최종본을 만드세요.",
      { title: "보고서 초안을 먼저 정리하세요.", detail: "그다음 팀에 공유하고 의견을 받아 최종본을 만드세요." },
    ],
    [
      "after a connective ending",
      "사용자는 오전에 집중 작업을 하는데 오후에는 회의가 많아 긴 작업을 미루는 편이다",
      { title: "사용자는 오전에 집중 작업을 하는데", detail: "오후에는 회의가 많아 긴 작업을 미루는 편이다" },
    ],
    [
      "before a comma",
      "주간 보고서 템플릿 정리하기, 지난주 자료를 모아 새 양식으로 옮기고 팀에 공유",
      { title: "주간 보고서 템플릿 정리하기", detail: "지난주 자료를 모아 새 양식으로 옮기고 팀에 공유" },
    ],
    [
      "a title under 8 refused, the next rule taken",
      "짧은 글 (괄호) 이어지는 긴 문장입니다. 그리고 다음 문장이 더 길게 이어지며 끝납니다.",
      { title: "짧은 글 (괄호) 이어지는 긴 문장입니다.", detail: "그리고 다음 문장이 더 길게 이어지며 끝납니다." },
    ],
  ])("%s", (_name, text, expected) => {
    expect(splitText(text)).toEqual(expected);
  });
});

describe("the cycle", () => {
  it("ingests its cards once: a second identical cycle adds nothing", async () => {
    const first = await cycleNow(ROOT, { settings: null, snapshot: snapshot(), now: NOW });
    expect(first).toBe(1);
    expect(readInbox(ROOT).suggestions.map((s) => s.id)).toEqual(["master:overdue"]);
    const before = JSON.stringify(readInbox(ROOT));
    expect(await cycleNow(ROOT, { settings: null, snapshot: snapshot(), now: NOW + 420_000 })).toBe(0);
    expect(JSON.stringify(readInbox(ROOT))).toBe(before);
    expect(
      readRuns(ROOT)
        .filter((r) => r.kind === "master-cycle")
        .map((r) => [r.status, r.engine]),
    ).toEqual([
      ["ok", "heuristic"],
      ["ok", "heuristic"],
    ]);
  });

  it("runs nothing while the master agent is switched off", async () => {
    switches = { ...switches, masterAgentEnabled: false };
    expect(await cycleNow(ROOT, { settings: null, snapshot: snapshot(), now: NOW })).toBe(0);
    expect(readRuns(ROOT)).toEqual([]);
  });

  it("adds a model card that passes the gate and the verifier, and remembers what the model gave", async () => {
    const calls: ChatRequest[] = [];
    const model: HubModel = {
      isDesktop: () => false,
      runCliAgent: () => Promise.reject(new Error("no CLI")),
      chatComplete: async (_s, request) => {
        calls.push(request);
        if (request.system?.includes("검증자")) return { text: JSON.stringify([{ ref: "master:llm:0", pass: true }]) };
        return {
          text: JSON.stringify({
            recommendations: [
              {
                title: "계획 노트 정리",
                detail: "계획을 오늘 정리하세요.",
                priority: 70,
                brief: { subject: "계획 정리", owner: "사용자" },
                sources: [{ kind: "note", label: "계획" }],
              },
            ],
            remember: { long: ["사용자는 계획을 자주 고친다"] },
          }),
        };
      },
    };
    writeMemory(ROOT, emptyMemory());
    const n = await cycleNow(ROOT, { settings: openai, model, snapshot: snapshot(), now: NOW });
    expect(n).toBe(2);
    expect(
      readInbox(ROOT)
        .suggestions.map((s) => s.id)
        .sort(),
    ).toEqual(["master:llm:0", "master:overdue"]);
    expect(calls[0].messages[0].content).toContain("<<<자료");
    expect(JSON.parse(localStorage.getItem(`orvane:master-memory:${ROOT}`)!).longTerm.map((i: MemoryItem) => i.text)).toContain(
      "사용자는 계획을 자주 고친다",
    );
  });
});

describe("cards as tasks", () => {
  it.each([
    [
      "a run-task card",
      card("master:commit:x", { action: { type: "run-task", title: "보고서 쓰기", detail: "초안부터", agentName: "작가" }, impact: "늦어져요" }),
      { title: "보고서 쓰기", detail: "초안부터\n\n늦어져요", origin: "master", agentName: "작가", sourceKey: "master:commit:x" },
    ],
    [
      "a to-do card without action",
      card("today:1:today-todo:a", { kind: "today-todo", title: "정리", detail: "d" }),
      { title: "정리", detail: "d", origin: "inbox", goal: { title: "정리", detail: "d" } },
    ],
    ["a title cut at 200 with an ellipsis", card("x", { title: "가".repeat(250) }), { title: `${"가".repeat(199)}…` }],
  ])("%s", (_n, c, expected) => {
    expect(cardToTask(c)).toMatchObject({ tags: ["에이전트"], ...expected });
  });

  it("refuses a card whose action is something else", () => {
    expect(cardToTask(card("c", { kind: "calendar", action: { type: "open-reminders" } }))).toBeNull();
    expect(cardToTask(card("c", { kind: "reminder" }))).toBeNull();
  });

  it("accepting run-task adopts the task, queued; accepting it again answers the error and stays pending", async () => {
    writeInbox(ROOT, { suggestions: [card("a", { action: { type: "run-task", title: "보고서 쓰기" } })], lastRunAt: null });
    await expect(runInboxAction(ROOT, readInbox(ROOT).suggestions[0])).resolves.toEqual({ message: "Task queued for execution" });
    expect(readTasks(ROOT).map((t) => [t.title, t.status, t.origin, t.sourceKey])).toEqual([["보고서 쓰기", "todo", "inbox", "a"]]);
    await expect(runInboxAction(ROOT, readInbox(ROOT).suggestions[0])).rejects.toThrow("No runnable Task could be created.");
  });
});

describe("accepted actions", () => {
  it.each([
    ["add-todo", { type: "add-todo", title: "x" }],
    ["update-reminder", { type: "update-reminder", id: "r1", title: "y" }],
    ["create-calendar-event", { type: "create-calendar-event", title: "x", startIso: "2026-03-02T10:00:00Z", endIso: "2026-03-02T11:00:00Z" }],
    ["create-object", { type: "create-object", objectType: "Person", title: "Kim", primaryKey: "Kim", props: {} }],
  ] as const)("%s answers the desktop-only text off the desktop and leaves the card pending", async (_n, action) => {
    delete (window as { __ORVANE__?: unknown }).__ORVANE__;
    writeInbox(ROOT, { suggestions: [card("c", { action: action as InboxSuggestion["action"] })], lastRunAt: null });
    expect(await acceptSuggestion(ROOT, "c")).toEqual({ ok: false, error: "This action is available in the desktop app." });
    expect(readInbox(ROOT).suggestions[0].status).toBe("new");
  });

  it("on the desktop, add-todo and create-calendar-event go to the store's commands", async () => {
    const shell = installFakeShell(async (cmd) => (cmd === "calendar_create" ? { id: "e1" } : "r9"));
    writeInbox(ROOT, {
      suggestions: [
        card("t", { action: { type: "add-todo", title: "보고서", dueIso: "2026-03-03T09:00:00Z", priority: "high" } }),
        card("e", { action: { type: "create-calendar-event", title: "회의", startIso: "2026-03-03T10:00:00Z", endIso: "2026-03-03T11:00:00Z" } }),
      ],
      lastRunAt: null,
    });
    expect(await acceptSuggestion(ROOT, "t")).toEqual({ ok: true, message: "Reminder created" });
    expect(await acceptSuggestion(ROOT, "e")).toEqual({ ok: true, message: "Event added to the calendar" });
    expect(shell.calls.map((c) => [c.cmd, c.args])).toEqual([
      ["reminders_create", { listName: "Notes", title: "보고서", dueIso: "2026-03-03T09:00:00Z", priority: 1 }],
      ["calendar_create", { input: { title: "회의", startIso: "2026-03-03T10:00:00Z", endIso: "2026-03-03T11:00:00Z", allDay: false } }],
    ]);
  });

  it("connect writes the link into the source note; a missing note leaves the card pending", async () => {
    fake.ws.put(ROOT, "plan.md", "# 계획\n\n본문\n");
    writeInbox(ROOT, {
      suggestions: [
        card("c", {
          kind: "connection",
          action: { type: "connect", root: ROOT, relPath: "plan.md", targetLabel: "회의록", targetRelPath: "notes/meeting.md", reason: "같은 주제" },
        }),
        card("d", { kind: "connection", action: { type: "connect", root: ROOT, relPath: "gone.md", targetLabel: "회의록" } }),
      ],
      lastRunAt: null,
    });
    expect(await acceptSuggestion(ROOT, "c")).toEqual({ ok: true, message: "Connection added to the source note" });
    expect(fake.ws.text(ROOT, "plan.md")).toContain("> [!link] 연결: [[meeting]]\n> 같은 주제");
    expect(await acceptSuggestion(ROOT, "d")).toEqual({ ok: false, error: "The source note could not be linked. It was not marked complete." });
    expect(readInbox(ROOT).suggestions.map((s) => [s.id, s.status])).toEqual([
      ["c", "done"],
      ["d", "new"],
    ]);
  });

  it("convert-to-secret opens the dialog and is not marked; apply-workspace-doc writes the field", async () => {
    writeInbox(ROOT, {
      suggestions: [
        card("s", { action: { type: "convert-to-secret", root: ROOT, relPath: "diary.md" } }),
        card("w", { action: { type: "apply-workspace-doc", field: "memo", content: "새 메모" } }),
      ],
      lastRunAt: null,
    });
    expect(await acceptSuggestion(ROOT, "s")).toEqual({ ok: true, message: "Secret-note conversion opened" });
    expect(await acceptSuggestion(ROOT, "w")).toEqual({ ok: true, message: "Workspace document updated" });
    expect(readInbox(ROOT).suggestions.map((s) => s.status)).toEqual(["new", "done"]);
    expect(readWorkspaceInfo(ROOT).memo).toBe("새 메모");
  });

  it("open-review opens the stored review again, and says why not when it is gone", async () => {
    const review = { type: "open-review", subjectTitle: "출시 계획" } as const;
    writeInbox(ROOT, { suggestions: [card("kept", { action: review }), card("gone", { action: review })], lastRunAt: null });
    const off = provideReviewOpener((_root, s) => (s.id === "kept" ? null : "The review has expired."));
    try {
      expect(await acceptSuggestion(ROOT, "kept")).toEqual({ ok: true, message: "AI review opened" });
      expect(await acceptSuggestion(ROOT, "gone")).toEqual({ ok: false, error: "The review has expired." });
    } finally {
      off();
    }
  });
});

describe("the screening of cards", () => {
  const gateModel = (mine: string[]): HubModel => ({
    isDesktop: () => false,
    runCliAgent: () => Promise.reject(new Error("no CLI")),
    chatComplete: async (_s, request) => {
      const refs = [...(request.messages[0].content as string).matchAll(/^\[([^\]]+)\]/gm)].map((m) => m[1]);
      return { text: JSON.stringify(refs.map((ref) => ({ ref, mine: mine.includes(ref), reason: "r" }))) };
    },
  });

  it("adopts the cards the gate passes, once, and records the counts; nothing while the switch is off", async () => {
    writeWorkspaceInfo(ROOT, { overview: "보고서 작업" });
    writeInbox(ROOT, {
      suggestions: [
        card("a", { action: { type: "run-task", title: "보고서 쓰기" } }),
        card("b", { kind: "today-todo", title: "남의 일" }),
        card("c", { kind: "calendar", action: { type: "open-calendar" } }),
      ],
      lastRunAt: null,
    });
    expect(await screenCards(ROOT, { settings: openai, model: gateModel(["a"]) })).toBeNull();
    switches = { ...switches, agentTaskAutoRun: true };
    expect(await screenCards(ROOT, { settings: openai, model: gateModel(["a"]) })).toEqual({ screened: 2, mine: 1, held: 1 });
    expect(readTasks(ROOT).map((t) => t.title)).toEqual(["보고서 쓰기"]);
    expect(readRuns(ROOT).find((r) => r.kind === "autorun-screen")).toMatchObject({
      detail: "제안 · 본인 작업 1 · 보류 1",
      counts: { screened: 2, mine: 1, held: 1 },
    });
    expect(await screenCards(ROOT, { settings: openai, model: gateModel(["a", "b"]) })).toBeNull();
  });
});

describe("the workspace analysis", () => {
  const answering = (draft: unknown): HubModel => ({
    isDesktop: () => false,
    runCliAgent: () => Promise.reject(new Error("no CLI")),
    chatComplete: async () => ({ text: JSON.stringify(draft) }),
  });

  it("writes a blank overview, proposes a different memo and a new member, and finds nothing new the second time", async () => {
    fake.ws.put(ROOT, "plan.md", "# 계획\n\n분기 계획\n");
    fake.ws.put(ROOT, "secret.md", "---\nsecret: v1\n---\nhidden\n");
    writeWorkspaceInfo(ROOT, { memo: "옛 메모" });
    addMember(ROOT, "리서처", "조사");
    const draft = {
      overview: "개요 초안",
      memo: "새 메모",
      prd: "",
      team: [
        { name: "리서처", role: "조사" },
        { name: "Writer Bot", role: "문서 작성" },
      ],
    };
    let user = "";
    const model: HubModel = {
      ...answering(draft),
      chatComplete: async (_s, r) => ((user = r.messages[0].content as string), { text: JSON.stringify(draft) }),
    };
    expect(await analyzeWorkspace(ROOT, { settings: openai, model, now: NOW })).toEqual({ surfaced: 2, applied: 1 });
    expect(readWorkspaceInfo(ROOT)).toMatchObject({ overview: "개요 초안", memo: "옛 메모" });
    expect(
      readInbox(ROOT)
        .suggestions.map((s) => [s.id, s.action.type])
        .sort(),
    ).toEqual([
      ["teamrec:writer-bot", "add-team-member"],
      ["wsdoc:memo", "apply-workspace-doc"],
    ]);
    expect(user).toContain("분기 계획");
    expect(user).not.toContain("hidden");
    expect(readRuns(ROOT).find((r) => r.kind === "workspace-analyze")).toMatchObject({ trigger: "user", status: "ok" });

    writeWorkspaceInfo(ROOT, { overview: "개요 초안", memo: "새 메모" });
    writeInbox(ROOT, { suggestions: [], lastRunAt: null });
    expect(
      await analyzeWorkspace(ROOT, { settings: openai, model: answering({ overview: "개요 초안", memo: "새 메모", team: [] }), now: NOW }),
    ).toEqual({ surfaced: 0, applied: 0 });
  });

  it("asks for a profile when none is set", async () => {
    expect(await analyzeWorkspace(ROOT, { settings: null })).toEqual({ surfaced: 0, applied: 0, refused: "no-profile" });
  });
});
