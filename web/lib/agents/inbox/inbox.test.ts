// The agent inbox: batch ingestion, the model pass's post-processing, the quality gate, the merge
// of two devices' copies, the day's suppression, concepts, the analysis with its verifier and run
// record, and the enrichment of a shown card.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { installFakeShell } from "@/lib/client/testing";
import type { ChatRequest, CliRunOptions, ModelCallSettings } from "@/lib/ai";
import { createFakeWorkspace } from "@/lib/workspace/sync/testing";

const fake = vi.hoisted(() => ({ ws: null as unknown as ReturnType<typeof createFakeWorkspace> }));
vi.mock("@/lib/workspace/api", async (original) => ({ ...(await original<object>()), getWorkspaceApi: (root: string) => fake.ws.api(root) }));

import { encodeEnvelope } from "@/lib/workspace";

import { readRuns } from "../runLog";
import type { HubModel } from "../master";
import { postProcess, type PostContext } from "./analysis";
import { qualityGate } from "./gate";
import { coerceInbox, type InboxSuggestion } from "./model";
import { clearToasts, currentToasts } from "@/lib/workspace";

import { startInbox } from "./contribute";
import { enrichSuggestion, resetEnrichment, runInbox, setHubOpen } from "./service";
import { digestPart, notesPart, type InboxSnapshot } from "./snapshot";
import {
  INBOX_FILE,
  INBOX_KEEP,
  deleteToday,
  ingestBatch,
  mergeWorkspaceAnalysis,
  inboxKey,
  inboxStampKey,
  mergeInbox,
  pendingOf,
  readInbox,
  restoreSuggestion,
  startInboxSync,
  suppressedToday,
  writeInbox,
} from "./store";

const ROOT = "/home/u/Notes";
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
const flush = async () => {
  for (let i = 0; i < 20; i++) await Promise.resolve();
};

beforeEach(() => {
  fake.ws = createFakeWorkspace();
  localStorage.clear();
  installFakeShell();
  resetEnrichment();
});
afterEach(() => vi.useRealTimers());

describe("batch ingestion", () => {
  it("keeps a decided card, refreshes a pending one with its own status and time", () => {
    const dismissed = card("due-reminders", { title: "old", status: "dismissed", decidedAt: 5 });
    const incoming = card("due-reminders", { title: "기한이 지난 할 일 2건", createdAt: "2026-03-02T00:00:00.000Z" });
    expect(ingestBatch([dismissed], [incoming], INBOX_KEEP)).toEqual([dismissed]);

    writeInbox(ROOT, { suggestions: [dismissed], lastRunAt: null });
    expect(restoreSuggestion(ROOT, "due-reminders")?.status).toBe("seen");
    const [refreshed] = ingestBatch(readInbox(ROOT).suggestions, [incoming], INBOX_KEEP);
    expect(refreshed).toMatchObject({ status: "seen", title: "기한이 지난 할 일 2건", createdAt: dismissed.createdAt });
  });

  it("absorbs what mergedFrom names: highest priority, sources united, the earliest first sight", () => {
    const a = card("today:2026-02-27:doc-improve:a", {
      status: "seen",
      priority: 70,
      sources: [{ kind: "note", label: "A", relPath: "a.md" }],
      firstSeenAt: "2026-02-20T00:00:00.000Z",
      mergedFrom: ["older"],
    });
    const decided = card("done-one", { status: "done", decidedAt: 1 });
    const b = card("today:2026-03-01:doc-improve:b", {
      priority: 60,
      sources: [
        { kind: "note", label: "B" },
        { kind: "note", label: "A", relPath: "a.md" },
      ],
      mergedFrom: [a.id, "done-one", "ghost"],
      createdAt: "2026-03-01T09:00:00.000Z",
    });
    const out = ingestBatch([a, decided], [b, card("lonely", { mergedFrom: ["ghost"] })], INBOX_KEEP);
    const merged = out.find((s) => s.id === b.id)!;
    expect(merged).toMatchObject({ priority: 70, mergedFrom: [a.id, "older"], firstSeenAt: "2026-02-20T00:00:00.000Z" });
    expect(merged.sources).toEqual([
      { kind: "note", label: "B" },
      { kind: "note", label: "A", relPath: "a.md" },
    ]);
    expect(out.map((s) => s.id)).not.toContain(a.id);
    expect(out.map((s) => s.id)).toContain("done-one");
    expect(out.find((s) => s.id === "lonely")!.mergedFrom).toBeUndefined();
  });

  it("drops its own stale cards, keeps other producers', and cuts the oldest past 100", () => {
    const others = Array.from({ length: 100 }, (_, i) =>
      card(`master:${i}`, { createdAt: `2026-01-01T00:00:${String(i % 60).padStart(2, "0")}.${String(i).padStart(3, "0")}Z` }),
    );
    const stale = card("team-setup");
    const out = ingestBatch([...others, stale], [card("due-reminders", { createdAt: "2026-03-01T00:00:00.000Z" })], INBOX_KEEP);
    expect(out).toHaveLength(100);
    expect(out[0].id).toBe("due-reminders");
    expect(out.map((s) => s.id)).not.toContain("team-setup");
    // the oldest of the others (createdAt ...:00.000) is the one cut
    expect(out.map((s) => s.id)).not.toContain("master:0");
  });
});

it("merges the workspace analysis's cards: decided ones stay, pending ones take the new draft", () => {
  const out = mergeWorkspaceAnalysis(
    [card("wsdoc:overview", { status: "dismissed", decidedAt: 3 }), card("wsdoc:memo", { status: "seen", title: "old" }), card("team-setup")],
    [card("wsdoc:overview", { title: "new" }), card("wsdoc:memo", { title: "new", createdAt: "2026-03-05T00:00:00.000Z" }), card("teamrec:qa")],
  );
  const byId = Object.fromEntries(out.map((s) => [s.id, s]));
  expect(byId["wsdoc:overview"]).toMatchObject({ status: "dismissed", title: "wsdoc:overview" });
  expect(byId["wsdoc:memo"]).toMatchObject({ status: "seen", title: "new", createdAt: "2026-03-01T00:00:00.000Z" });
  expect(Object.keys(byId).sort()).toEqual(["team-setup", "teamrec:qa", "wsdoc:memo", "wsdoc:overview"]);
});

it("gives no excerpt of a secret note, and counts root and empty notes", () => {
  const entry = (relPath: string, text: string, modifiedMs: number) => ({
    relPath,
    name: relPath.replace(/\.md$/, "").split("/").pop()!,
    modifiedMs,
    downloaded: true,
    text,
  });
  const part = notesPart(ROOT, [
    entry("plan.md", "---\ntitle: 계획서\n---\n보고서를 마무리한다.", 3),
    entry("vault/keys.md", "---\nsecret: v1\n---\n금고 비밀번호", 2),
    entry("empty.md", "---\ntitle: 빈 노트\n---\n  \n", 1),
  ]);
  expect(part.notes.map((n) => n.title)).toEqual(["계획서", "keys", "빈 노트"]);
  expect(part.excerpts).toEqual([{ kind: "노트", title: "계획서", relPath: "plan.md", root: ROOT, text: "보고서를 마무리한다." }]);
  expect(part.documents.map((d) => d.relPath)).toEqual(["plan.md", "empty.md"]);
  expect(JSON.stringify(part)).not.toContain("금고");
  expect(part).toMatchObject({ rootNoteCount: 2, emptyNoteCount: 1 });
});

it("reads the same parts from the back end's digest, reading only the notes it excerpts or that may be sealed", async () => {
  const SEALED = "> 🔒\n\n```orvane-secret\n" + JSON.stringify({ v: 1, kdf: {}, password: {}, data: {} }) + "\n```\n";
  const texts: Record<string, string> = {
    "plan.md": "---\ntitle: 계획서\n---\n보고서를   마무리한다.",
    "vault/keys.md": "---\nsecret: v1\n---\n" + SEALED,
    "empty.md": "---\ntitle: 빈 노트\n---\n  \n",
    "sealed.md": SEALED,
    "fence.md": "```orvane-secret\nnot an envelope\n```",
    // secret since the digest was made: no excerpt, whatever the digest said
    "turned.md": "---\nsecret: v1\n---\n" + SEALED,
  };
  const entry = (relPath: string, title: string, modifiedMs: number, flags: { blank?: boolean; secret?: boolean; envelope?: boolean } = {}) => ({
    relPath,
    title,
    modifiedMs,
    textHash: `hash-${relPath}`,
    blank: flags.blank ?? false,
    secret: flags.secret ?? false,
    envelope: flags.envelope ?? false,
  });
  const many = Array.from({ length: 30 }, (_, i) => entry(`old/n${i}.md`, `N${i}`, -i));
  for (let i = 0; i < 30; i++) texts[`old/n${i}.md`] = `note ${i}`;
  const reads: string[] = [];
  const read = async (relPath: string) => {
    reads.push(relPath);
    const text = texts[relPath];
    if (text === undefined) return null;
    const body = text.startsWith("---\n") ? text.slice(text.indexOf("\n---\n") + 5) : text;
    return { data: text.startsWith("---\nsecret: v1") ? { secret: "v1" } : {}, body };
  };
  const part = await digestPart(
    ROOT,
    [
      entry("empty.md", "빈 노트", 6, { blank: true }),
      entry("vault/keys.md", "keys", 5, { secret: true, envelope: true }),
      entry("plan.md", "계획서", 7),
      entry("sealed.md", "sealed", 4, { envelope: true }),
      entry("fence.md", "fence", 3, { envelope: true }),
      entry("turned.md", "turned", 2),
      ...many,
    ],
    read,
  );
  expect(part.notes.slice(0, 6).map((n) => n.title)).toEqual(["계획서", "빈 노트", "keys", "sealed", "fence", "turned"]);
  expect(part.excerpts.map((e) => e.relPath)).toEqual(["plan.md", "fence.md", ...many.slice(0, 8).map((e) => e.relPath)]);
  expect(part.excerpts[0]).toEqual({ kind: "노트", title: "계획서", relPath: "plan.md", root: ROOT, text: "보고서를 마무리한다." });
  // the tokens are the digest's hashes; secret and sealed notes give none
  expect(part.documents.slice(0, 4)).toEqual([
    { relPath: "plan.md", token: "hash-plan.md" },
    { relPath: "empty.md", token: "hash-empty.md" },
    { relPath: "fence.md", token: "hash-fence.md" },
    { relPath: "turned.md", token: "hash-turned.md" },
  ]);
  expect(part.documents).toHaveLength(34);
  expect(part).toMatchObject({ rootNoteCount: 5, emptyNoteCount: 1 });
  // the two that may be sealed, then the newest non-blank ones until ten excerpts stand
  expect(new Set(reads)).toEqual(new Set(["sealed.md", "fence.md", "plan.md", "turned.md", ...many.slice(0, 8).map((e) => e.relPath)]));
  expect(reads).toHaveLength(13);
  expect(JSON.stringify(part)).not.toContain("orvane-secret\n{");
});

describe("post-processing of the model's items", () => {
  const NOW = Date.parse("2026-03-01T03:00:00Z");
  const ctx: PostContext = {
    now: NOW,
    root: ROOT,
    roots: [ROOT, "/home/u/Other"],
    notes: new Set(["plan.md", "notes/meeting.md"]),
    reminders: [{ id: "r1", title: "보고서 제출", completed: false, dueIso: "2026-03-02T09:00:00Z" }],
    events: [{ id: "e1", title: "주간 회의", startIso: "2026-03-03T01:00:00Z", endIso: "2026-03-03T02:00:00Z", allDay: false }],
    workflows: new Set(["wf1"]),
    capabilities: { agents: [], skills: [], workflows: [] },
    existingIds: new Set(["due-reminders"]),
  };
  const day = new Date(NOW);
  const date = `${day.getFullYear()}-${String(day.getMonth() + 1).padStart(2, "0")}-${String(day.getDate()).padStart(2, "0")}`;
  const one = (item: Record<string, unknown>) => postProcess([item], ctx);

  it.each([
    ["schedule with open-note", { kind: "schedule", title: "회의 준비", action: { type: "open-note", root: ROOT, relPath: "plan.md" } }, null],
    [
      "doc-improve with an unknown action",
      { kind: "doc-improve", title: "계획 보완", priority: "high", action: { type: "launch-rocket" } },
      { type: "add-todo", title: "계획 보완", priority: "high" },
    ],
    [
      "update-reminder of an unknown id",
      { kind: "reminder-improve", title: "제목 다듬기", action: { type: "update-reminder", id: "nope", title: "새 제목" } },
      { type: "add-todo", title: "제목 다듬기" },
    ],
    [
      "update-reminder of a given id",
      { kind: "reminder-improve", title: "제목 다듬기", action: { type: "update-reminder", id: "r1", title: "새 제목" } },
      { type: "update-reminder", id: "r1", title: "새 제목" },
    ],
    [
      "connect to a note not in the list",
      { kind: "connection", title: "두 노트 연결", action: { type: "connect", root: ROOT, relPath: "ghost.md", targetLabel: "계획" } },
      null,
    ],
    [
      "connect to a known note, unknown root and target path",
      {
        kind: "connection",
        title: "두 노트 연결",
        action: { type: "connect", root: "/elsewhere", relPath: "plan.md", targetLabel: "회의", targetRelPath: "made-up.md" },
      },
      { type: "connect", root: ROOT, relPath: "plan.md", targetLabel: "회의" },
    ],
    ["a connection without connect", { kind: "connection", title: "연결", action: { type: "run-task", title: "x" } }, null],
    [
      "schedule on the day of an event of that title",
      { kind: "schedule", title: "주간 회의", action: { type: "add-todo", title: "주간 회의", dueIso: "2026-03-03T05:00:00Z" } },
      null,
    ],
    [
      "schedule on another day",
      { kind: "schedule", title: "주간 회의", action: { type: "add-todo", title: "주간 회의", dueIso: "2026-03-05T05:00:00Z" } },
      { type: "add-todo", title: "주간 회의", dueIso: "2026-03-05T05:00:00Z" },
    ],
    [
      "schedule in the past",
      { kind: "schedule", title: "지난 일", action: { type: "add-todo", title: "지난 일", dueIso: "2026-02-01T05:00:00Z" } },
      null,
    ],
    ["consistency without action", { kind: "consistency", title: "날짜 불일치", action: { type: "none" } }, { type: "none" }],
    ["today-todo without action", { kind: "today-todo", title: "정리", action: { type: "none" } }, { type: "add-todo", title: "정리" }],
    [
      "run-workflow of an unknown workflow",
      { kind: "today-todo", title: "실행", action: { type: "run-workflow", workflowId: "zz" } },
      { type: "add-todo", title: "실행" },
    ],
  ])("%s", (_name, item, action) => {
    const out = one(item);
    if (action === null) expect(out).toEqual([]);
    else expect(out[0].action).toEqual(action);
  });

  it("makes the id, priority, diagram defaults, and keeps only known paths and merges", () => {
    const [s] = postProcess(
      [
        {
          kind: "connection",
          title: "Plan ↔ 회의록!",
          priority: "low",
          action: { type: "connect", root: ROOT, relPath: "notes/meeting.md", targetLabel: "계획" },
          sources: [
            { kind: "note", label: "회의록", relPath: "notes/meeting.md" },
            { kind: "note", label: "가짜", relPath: "invented.md" },
          ],
          mergeOf: ["due-reminders", "unknown"],
        },
        { kind: "weird", title: "Plan ↔ 회의록!" },
        { kind: "doc-improve", title: "   " },
      ],
      ctx,
    );
    expect(s.id).toBe(`today:${date}:connection:plan-회의록`);
    expect(s.priority).toBe(56);
    expect(s.diagram).toEqual({ type: "link-map", source: { kind: "note", label: "meeting" }, targets: [{ kind: "note", label: "계획" }] });
    expect(s.sources).toEqual([
      { kind: "note", label: "회의록", relPath: "notes/meeting.md" },
      { kind: "note", label: "가짜" },
    ]);
    expect(s.mergedFrom).toEqual(["due-reminders"]);
    const unknownKind = postProcess([{ kind: "weird", title: "무언가" }], ctx)[0];
    expect(unknownKind).toMatchObject({ kind: "today-todo", priority: 60, id: `today:${date}:today-todo:무언가` });
    const todo = postProcess(
      [{ kind: "today-todo", title: "보고서", action: { type: "add-todo", title: "보고서", dueIso: "2026-03-04T01:00:00Z" } }],
      ctx,
    )[0];
    expect(todo.diagram).toMatchObject({ type: "timeline", items: [{ label: "보고서", proposed: true }] });
  });
});

describe("the quality gate", () => {
  const brief = { subject: "견적 회신", owner: "사용자", counterpart: "김 팀장", items: [] as Array<Record<string, string>> };
  const contacts = [
    { kind: "contact" as const, label: "김 팀장" },
    { kind: "contact" as const, label: "박 대리" },
  ];
  const mail = { kind: "note" as const, label: "견적 요청 메일" };
  it.each([
    ["no brief", { title: "정리하기", detail: "", sources: [mail] }, "missing-brief"],
    ["a vague owner", { title: "정리하기", detail: "", brief: { ...brief, owner: "담당자" }, sources: [mail] }, "missing-brief"],
    [
      "only the workspace as evidence",
      {
        title: "정리하기",
        detail: "",
        brief,
        sources: [
          { kind: "workspace" as const, label: "노트" },
          { kind: "note" as const, label: "현재 워크스페이스" },
          { kind: "contact" as const, label: "관련 담당자" },
        ],
      },
      "missing-evidence",
    ],
    ["3건 with two contacts", { title: "3건 회신 보내기", detail: "", brief, sources: contacts }, "aggregate-not-enumerated"],
    [
      "a reply without a counterpart",
      { title: "견적 회신", detail: "", brief: { ...brief, counterpart: "회신 대상" }, sources: [contacts[0], mail] },
      "missing-counterparty",
    ],
    ["a reply without a contact", { title: "견적 회신", detail: "", brief, sources: [mail] }, "missing-counterparty"],
    ["a reply with only contacts", { title: "견적 회신", detail: "", brief, sources: [contacts[0]] }, "missing-subject"],
    [
      "two replies, one item without its counterpart",
      {
        title: "2건 follow-up",
        detail: "",
        brief: {
          ...brief,
          items: [
            { label: "a", counterpart: "김 팀장" },
            { label: "b", counterpart: "관계자" },
          ],
        },
        sources: [...contacts, mail],
      },
      "missing-counterparty",
    ],
    ["a complete reply", { title: "견적 회신", detail: "김 팀장에게", brief, sources: [contacts[0], mail] }, null],
    ["a complete count", { title: "문서 2개 보완", detail: "", brief, sources: [mail, { kind: "note" as const, label: "계획" }] }, null],
  ])("%s", (_name, row, reason) => {
    expect(qualityGate(row as Parameters<typeof qualityGate>[0])).toBe(reason);
  });
});

describe("the two devices and the file", () => {
  it("merges per id by the later decision, drops absorbed pending cards, keeps the later run", () => {
    const local = {
      suggestions: [card("x", { status: "seen" }), card("gone", { status: "seen" }), card("y", { status: "done", decidedAt: 10 })],
      lastRunAt: "2026-03-01T01:00:00Z",
    };
    const other = {
      suggestions: [
        card("x", { status: "done", decidedAt: 20 }),
        card("m", { mergedFrom: ["gone", "y"] }),
        card("y", { status: "dismissed", decidedAt: 30 }),
      ],
      lastRunAt: "2026-03-01T02:00:00Z",
    };
    const merged = mergeInbox(local, other);
    const byId = Object.fromEntries(merged.suggestions.map((s) => [s.id, s.status]));
    expect(byId).toEqual({ x: "done", m: "new", y: "dismissed" });
    expect(merged.lastRunAt).toBe("2026-03-01T02:00:00Z");
  });

  it("keeps a restore over the other device's earlier accept", () => {
    writeInbox(ROOT, { suggestions: [card("x", { status: "done", decidedAt: 10 })], lastRunAt: null });
    restoreSuggestion(ROOT, "x", 20);
    const other = { suggestions: [card("x", { status: "done", decidedAt: 10 })], lastRunAt: null };
    expect(mergeInbox(readInbox(ROOT), other).suggestions[0]).toMatchObject({ status: "seen", decidedAt: 20 });
    expect(mergeInbox(other, readInbox(ROOT)).suggestions[0].status).toBe("seen");
  });

  it("applies another device's accept from a newer file and pushes nothing back when equal", async () => {
    writeInbox(ROOT, { suggestions: [card("due-reminders", { status: "seen" })], lastRunAt: null });
    const file = { suggestions: [card("due-reminders", { status: "done", decidedAt: Date.parse("2026-03-01T05:00:00Z") })], lastRunAt: null };
    fake.ws.put(ROOT, INBOX_FILE, encodeEnvelope(1_000, file, "web", "inbox"));
    const sync = startInboxSync(ROOT);
    await flush();
    sync.stop();
    expect(readInbox(ROOT).suggestions[0]).toMatchObject({ status: "done" });
    expect(localStorage.getItem(inboxStampKey(ROOT))).toBe("1000");
    expect(fake.ws.writes).toEqual([]);
    expect(coerceInbox(JSON.parse(fake.ws.text(ROOT, INBOX_FILE)!).inbox).suggestions[0].status).toBe("done");
  });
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
  openTodos: ["보고서 제출", "견적 확인"],
  dueReminders: [
    { id: "r1", title: "보고서 제출", completed: false, dueIso: "2026-02-27T09:00:00Z" },
    { id: "r2", title: "견적 확인", completed: false, dueIso: "2026-02-28T09:00:00Z" },
  ],
  upcomingEvents: [],
  excerpts: [],
  documents: [],
  capabilities: { agents: [], skills: [], workflows: [] },
  ...over,
});

describe("suppression and concepts", () => {
  it("hides a card deleted today until local midnight, then lets the next run raise it again", async () => {
    vi.useFakeTimers({ now: new Date(2026, 2, 1, 22, 0) });
    await runInbox(ROOT, { settings: null, snapshot: snapshot() });
    expect(readInbox(ROOT).suggestions.map((s) => s.id)).toEqual(["due-reminders"]);
    deleteToday(ROOT, "due-reminders");
    await runInbox(ROOT, { settings: null, snapshot: snapshot() });
    expect(readInbox(ROOT).suggestions).toEqual([]);
    vi.setSystemTime(new Date(2026, 2, 1, 23, 59, 59));
    expect(suppressedToday(ROOT).has("due-reminders")).toBe(true);
    vi.setSystemTime(new Date(2026, 2, 2, 0, 0, 1));
    expect(suppressedToday(ROOT).size).toBe(0);
    await runInbox(ROOT, { settings: null, snapshot: snapshot() });
    expect(readInbox(ROOT).suggestions.map((s) => s.id)).toEqual(["due-reminders"]);
  });

  it("shows one of due-reminders and master:overdue", () => {
    const list = [
      card("due-reminders", { title: "기한이 지난 할 일 2건", priority: 90 }),
      card("master:overdue", { title: "기한 지난 할 일 2건", priority: 96 }),
      card("other", { title: "A b!" }),
      card("other2", { title: "ab" }),
    ];
    expect(pendingOf(list).map((s) => s.id)).toEqual(["master:overdue", "other"]);
  });
});

describe("the start of a workspace", () => {
  it("analyses once after reading the file when the last analysis is more than six hours old", async () => {
    const recent = new Date(Date.now() - 3_600_000).toISOString();
    fake.ws.put(ROOT, INBOX_FILE, encodeEnvelope(1_000, { suggestions: [], lastRunAt: recent }, "web", "inbox"));
    const stop = startInbox(ROOT);
    await vi.waitFor(() => expect(localStorage.getItem(inboxStampKey(ROOT))).toBe("1000"));
    await flush();
    stop();
    expect(readRuns(ROOT).filter((r) => r.kind === "inbox-run")).toEqual([]);

    const old = new Date(Date.now() - 7 * 3_600_000).toISOString();
    fake.ws.put(ROOT, INBOX_FILE, encodeEnvelope(2_000, { suggestions: [], lastRunAt: old }, "web", "inbox"));
    localStorage.setItem(inboxKey(ROOT), JSON.stringify({ suggestions: [], lastRunAt: old }));
    const again = startInbox(ROOT);
    await vi.waitFor(() => expect(readRuns(ROOT).filter((r) => r.kind === "inbox-run" && r.status !== "running")).toHaveLength(1));
    again();
    expect(Date.parse(readInbox(ROOT).lastRunAt!)).toBeGreaterThan(Date.parse(old));
  });
});

describe("the analysis", () => {
  const openai: ModelCallSettings = { provider: "openai", apiKey: "sk", model: "m" };
  const good = {
    kind: "today-todo",
    title: "보고서 제출 마무리",
    detail: "기한이 지난 보고서를 오늘 제출하세요.",
    priority: "high",
    action: { type: "add-todo", title: "보고서 제출 마무리" },
    brief: { subject: "보고서 제출", owner: "사용자" },
    sources: [{ kind: "reminder", label: "보고서 제출" }],
  };
  const failing = {
    ...good,
    title: "3건 회신 보내기",
    sources: [
      { kind: "contact", label: "김" },
      { kind: "contact", label: "박" },
    ],
    brief: { subject: "회신", owner: "사용자", counterpart: "김" },
  };
  /** A model answering the analysis with `items` and the verifier with `verify` (an Error rejects). */
  function scripted(items: unknown[], verify: (refs: string[]) => string | Error) {
    const calls: ChatRequest[] = [];
    const model: HubModel = {
      isDesktop: () => false,
      runCliAgent: () => Promise.reject(new Error("no CLI")),
      chatComplete: async (_s, request) => {
        calls.push(request);
        if (request.system?.includes("검증자")) {
          const refs = [...(request.messages[0].content as string).matchAll(/"ref":"([^"]+)"/g)].map((m) => m[1]);
          const v = verify(refs);
          if (v instanceof Error) throw v;
          return { text: v };
        }
        return { text: `\`\`\`json\n${JSON.stringify(items)}\n\`\`\`` };
      },
    };
    return { model, calls };
  }

  it("gives the overdue card with two items and the model's cards that pass gate and verifier; the run carries the count", async () => {
    const { model, calls } = scripted([good, failing], (refs) => JSON.stringify(refs.map((ref) => ({ ref, pass: true }))));
    const n = await runInbox(ROOT, { settings: openai, model, snapshot: snapshot() });
    const list = readInbox(ROOT).suggestions;
    const overdue = list.find((s) => s.id === "due-reminders")!;
    expect(overdue.brief?.items).toHaveLength(2);
    expect(overdue.title).toBe("기한이 지난 할 일 2건");
    expect(list.map((s) => s.title).sort()).toEqual(["기한이 지난 할 일 2건", "보고서 제출 마무리"].sort());
    expect(n).toBe(2);
    const prompt = calls[0].messages[0].content as string;
    expect(prompt).toContain("- [id:r1] 보고서 제출");
    expect(prompt).toMatch(/<<<자료: 미리알림>>>/);
    expect(calls[0].maxTokens).toBe(2_600);
    const run = readRuns(ROOT).find((r) => r.kind === "inbox-run")!;
    expect(run).toMatchObject({ status: "ok", counts: { suggestions: 2 }, resultSurface: "inbox", title: "받은함 분석" });
    expect(readInbox(ROOT).lastRunAt).not.toBeNull();
  });

  it("toasts new cards while the hub is closed; opening the hub marks them seen and hides it", async () => {
    clearToasts();
    setHubOpen(false);
    await runInbox(ROOT, { settings: null, snapshot: snapshot() });
    expect(currentToasts()).toMatchObject([{ kind: "inbox", count: 1 }]);
    setHubOpen(true, ROOT);
    expect(currentToasts()).toEqual([]);
    expect(readInbox(ROOT).suggestions.map((s) => s.status)).toEqual(["seen"]);
    // with the hub open, a run shows no toast
    await runInbox(ROOT, { settings: null, snapshot: snapshot({ hasTeam: false }), now: Date.now() + 1 });
    expect(currentToasts()).toEqual([]);
    setHubOpen(false);
  });

  it("keeps only the heuristic cards when the verifier fails", async () => {
    const { model } = scripted([good], () => new Error("HTTP 500"));
    await runInbox(ROOT, { settings: openai, model, snapshot: snapshot() });
    expect(readInbox(ROOT).suggestions.map((s) => s.id)).toEqual(["due-reminders"]);
  });
});

describe("enrichment", () => {
  const openai: ModelCallSettings = { provider: "openai", apiKey: "sk", model: "m" };
  it("asks once per card and never again after a failure", async () => {
    writeInbox(ROOT, { suggestions: [card("a"), card("b")], lastRunAt: null });
    let calls = 0;
    const model: HubModel = {
      isDesktop: () => false,
      runCliAgent: () => Promise.reject(new Error("no CLI")),
      chatComplete: async () => {
        calls++;
        if (calls === 1) throw new Error("HTTP 500");
        return {
          text: '{"aiRunnable": true, "aiTask": "  정리해 줘 ", "diagram": {"type": "flow", "steps": [{"kind": "note", "label": "A"}, {"kind": "note", "label": "B"}]}}',
        };
      },
    };
    expect(await enrichSuggestion(ROOT, "a", { settings: openai, model })).toBe(false);
    expect(await enrichSuggestion(ROOT, "a", { settings: openai, model })).toBe(false);
    expect(await enrichSuggestion(ROOT, "b", { settings: openai, model })).toBe(true);
    expect(await enrichSuggestion(ROOT, "b", { settings: openai, model })).toBe(false);
    expect(calls).toBe(2);
    expect(readInbox(ROOT).suggestions.find((s) => s.id === "b")).toMatchObject({ aiRunnable: true, aiTask: "정리해 줘", diagram: { type: "flow" } });
  });

  it("runs a CLI profile read-only on the desktop, and not at all in the browser", async () => {
    writeInbox(ROOT, { suggestions: [card("a", { sources: [{ kind: "note", label: "계획", detail: "초안" }] })], lastRunAt: null });
    const runs: CliRunOptions[] = [];
    const desktop: HubModel = {
      isDesktop: () => true,
      chatComplete: () => Promise.reject(new Error("no chat")),
      runCliAgent: async (options) => {
        runs.push(options);
        options.onEvent({ type: "assistant", text: '{"aiRunnable": false}' });
        return { errored: false, sessionId: "s" };
      },
    };
    const claude: ModelCallSettings = { provider: "claude-cli", apiKey: "", model: "" };
    expect(await enrichSuggestion(ROOT, "a", { settings: claude, model: { ...desktop, isDesktop: () => false } })).toBe(false);
    expect(runs).toEqual([]);
    resetEnrichment();
    expect(await enrichSuggestion(ROOT, "a", { settings: claude, model: desktop })).toBe(true);
    expect(runs).toHaveLength(1);
    expect(runs[0]).toMatchObject({ readOnly: true, root: ROOT });
    expect(runs[0].prompt).toContain("제안 [제안] a");
    expect(runs[0].prompt).toContain("수락 시 앱 동작: 확인");
    expect(runs[0].prompt).toContain("- 계획 — 초안");
    expect(readInbox(ROOT).suggestions[0].aiRunnable).toBe(false);
  });
});
