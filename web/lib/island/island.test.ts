import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import {
  buildIslandStatus,
  codexWindowLabel,
  compactTimeToReset,
  createStatusPublisher,
  dueClass,
  EMPTY_STATUS,
  isActive,
  islandSize,
  longerWindow,
  longTimeToReset,
  notchOf,
  progressOf,
  readIslandStatus,
  summarizeReminders,
  type IslandStatus,
  type StatusSources,
} from ".";

describe("the status record's reading rules", () => {
  it.each([
    ["-2 and 1.7", { claude: -2, codex: 1.7 }, { claude: 0, codex: 1 }],
    ["NaN, Infinity and text", { claude: NaN, codex: "3" }, { claude: 0, codex: 0 }],
    ["no object", null, { claude: 0, codex: 0 }],
  ])("agent counts: %s", (_label, counts, read) => {
    expect(readIslandStatus({ agentSessions: counts, agentActivity: counts })).toMatchObject({ agentSessions: read, agentActivity: read });
  });

  it("drops bad entries and optional fields of the wrong type; a non-object is no status", () => {
    const status = readIslandStatus({
      tasks: [{ key: "a", label: "A", done: "1", total: 3, phase: "gone", kind: "slack", workspaceName: 7 }, { key: 1, label: "B" }, "x", { key: "c", label: "C", phase: "leaving", kind: "discord" }],
      runningTasks: "2",
      pendingDecisions: 1,
      workspaceName: null,
      workspaces: [{ key: "/w", name: "w", runningTasks: "x" }, { key: "/v" }],
      updatedAt: "now",
    });
    expect(status).toEqual({
      ...EMPTY_STATUS,
      tasks: [
        { key: "a", label: "A", total: 3 },
        { key: "c", label: "C", phase: "leaving", kind: "discord" },
      ],
      pendingDecisions: 1,
      workspaces: [{ key: "/w", name: "w", runningTasks: 0, pendingDecisions: 0 }],
    });
    for (const raw of [null, [], "status", 3]) expect(readIslandStatus(raw)).toBeNull();
  });

  it("is active with a task, a task run or a decision; a total of 0 counts as indeterminate", () => {
    expect(isActive(EMPTY_STATUS)).toBe(false);
    expect(isActive({ ...EMPTY_STATUS, pendingDecisions: 1 })).toBe(true);
    expect(progressOf(EMPTY_STATUS)).toBeNull();
    expect(progressOf({ ...EMPTY_STATUS, tasks: [{ key: "a", label: "A", done: 3, total: 0 }] })).toBe("indet");
    const tasks = [
      { key: "a", label: "A", done: 1, total: 4 },
      { key: "b", label: "B", done: 2, total: 4 },
      { key: "c", label: "C", done: 9, total: 9, phase: "leaving" as const },
    ];
    expect(progressOf({ ...EMPTY_STATUS, tasks })).toBe(38);
  });
});

describe("the publisher", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  const status = (n: number): IslandStatus => ({ ...EMPTY_STATUS, runningTasks: n });

  it("sends one update per 250 ms, the latest, and none for what was already sent", () => {
    const sent: IslandStatus[] = [];
    const p = createStatusPublisher((s) => sent.push(s), () => Date.now());
    p.offer(status(1));
    p.offer(status(1));
    vi.advanceTimersByTime(250);
    expect(sent.map((s) => s.runningTasks)).toEqual([1]);
    expect(sent[0].updatedAt).toBe(Date.now());
    p.offer({ ...status(1), updatedAt: 123 });
    vi.advanceTimersByTime(1000);
    expect(sent).toHaveLength(1);
    // changed and changed back before the timer: nothing new to send
    p.offer(status(2));
    p.offer(status(1));
    vi.advanceTimersByTime(250);
    expect(sent).toHaveLength(1);
  });

  it("sends at most five updates for a thousand changes in a second, ending with the last", () => {
    const sent: IslandStatus[] = [];
    const p = createStatusPublisher((s) => sent.push(s));
    for (let i = 1; i <= 1000; i++) {
      p.offer(status(i));
      vi.advanceTimersByTime(1);
    }
    vi.advanceTimersByTime(250);
    expect(sent.length).toBeLessThanOrEqual(5);
    expect(sent.at(-1)!.runningTasks).toBe(1000);
    p.offer(status(7));
    p.stop();
    vi.advanceTimersByTime(500);
    expect(sent.at(-1)!.runningTasks).toBe(1000);
  });
});

describe("the status built from the window's data", () => {
  const now = Date.parse("2026-05-01T12:00:00Z");
  const base: StatusSources = { root: "/w/main/", nameOf: (r) => (r.replace(/\/$/, "") === "/w/main" ? "Main" : r.split("/").pop()!), now };
  const ago = (ms: number) => new Date(now - ms).toISOString();

  it("lists Discord, then chats, then background work; runs of the log once per kind and only fresh ones", () => {
    const s = buildIslandStatus({
      ...base,
      ontology: { done: 1, total: 4 },
      runs: [
        { kind: "review", status: "running", at: ago(1000) },
        { kind: "review", status: "running", at: ago(2000) },
        { kind: "task-run", status: "running", at: ago(1000) },
        { kind: "comment-answer", status: "running", at: ago(1_200_000) },
        { kind: "chat", status: "done", at: ago(10) },
      ],
      runLabel: (k) => `label:${k}`,
      chats: [
        { id: "c1", running: true, wsKey: "/w/other", scope: { label: "Folder chat" } },
        { id: "c2", running: false, wsKey: "/w/other" },
      ],
      discord: [{ key: "discord:1:2", label: "Discord Gateway", phase: "running", root: "/w/main" }],
      runningTaskRuns: 2,
      pendingDecisions: 1,
      terminals: [
        { provider: "claude", activity: "active" },
        { provider: "claude", activity: "idle" },
        { provider: "codex", activity: "idle" },
        { provider: null, activity: "active" },
      ],
    });
    expect(s.tasks.map((t) => [t.key, t.label, t.workspaceName])).toEqual([
      ["discord:1:2", "Discord Gateway", "Main"],
      ["chat:c1", "Folder chat", "other"],
      ["ontology", "statusbar.bg.ontology", "Main"],
      ["airun-review", "label:review", "Main"],
    ]);
    // the current workspace counts its task runs, background work and Discord task once, by normalised root
    expect(s.workspaces).toEqual([
      { key: "/w/main", name: "Main", runningTasks: 5, pendingDecisions: 1 },
      { key: "/w/other", name: "other", runningTasks: 1, pendingDecisions: 0 },
    ]);
    expect(s).toMatchObject({ runningTasks: 2, pendingDecisions: 1, workspaceName: "Main", agentSessions: { claude: 2, codex: 1 }, agentActivity: { claude: 1, codex: 0 }, updatedAt: 0 });
  });

  it("without a workspace: no background work, counts or name", () => {
    const s = buildIslandStatus({ ...base, root: null, ontology: { done: 0, total: 1 }, runningTaskRuns: 3, pendingDecisions: 2 });
    expect(s).toEqual(EMPTY_STATUS);
  });
});

describe("the window's size", () => {
  const idle = { expanded: false, active: false, discordFirst: false };
  it.each([
    ["no notch, idle", { top: 0, notchWidth: 0 }, idle, { width: 266, height: 36 }],
    ["a notch without width", { top: 32, notchWidth: 0 }, idle, { width: 266, height: 36 }],
    ["32 px notch, idle", { top: 32, notchWidth: 180 }, idle, { width: 432, height: 34 }],
    ["32 px notch, active", { top: 32, notchWidth: 180 }, { ...idle, active: true }, { width: 538, height: 34 }],
    ["32 px notch, Discord first", { top: 32, notchWidth: 180 }, { ...idle, active: true, discordFirst: true }, { width: 408, height: 34 }],
    ["32 px notch, expanded", { top: 32, notchWidth: 180 }, { ...idle, expanded: true }, { width: 660, height: 432 }],
  ])("%s", (_label, metrics, state, size) => {
    expect(islandSize(notchOf(metrics), state)).toEqual(size);
  });
});

describe("the usage figures", () => {
  const now = Date.parse("2026-05-01T00:00:00Z");
  const inMin = (m: number) => now / 1000 + m * 60;
  it.each([
    [inMin(2 * 1440 + 5 * 60), "2d5h", "2d"],
    [inMin(1440), "1d", "1d"],
    [inMin(90), "1h30m", "1h 30m"],
    [inMin(60), "1h", "1h"],
    [inMin(0.5), "1m", "1m"],
    [inMin(-1), null, null],
    ["not a date", null, null],
    [null, null, null],
  ])("a reset at %s reads %s and %s", (at, compact, long) => {
    expect(compactTimeToReset(at, now)).toBe(compact);
    expect(longTimeToReset(at, now)).toBe(long);
  });

  it("takes Codex's longer window and labels windows by length", () => {
    const win = (windowMinutes: number | null) => ({ utilization: 10, windowMinutes, resetsAt: null });
    const usage = (p: number | null, s: number | null) => ({ provider: "codex" as const, status: "ok", fetchedAt: 0, primary: win(p), secondary: win(s), hasUsage: true, email: null, plan: null });
    expect(longerWindow(usage(300, 10080))?.windowMinutes).toBe(10080);
    expect(longerWindow(usage(300, 300))?.windowMinutes).toBe(300);
    expect(longerWindow(usage(10080, 300))?.windowMinutes).toBe(10080);
    expect([10080, 300, 45, null].map((m) => codexWindowLabel(win(m), "secondary"))).toEqual([{ text: "7d" }, { text: "5h" }, { text: "45m" }, { key: "statusbar.codex.secondary" }]);
  });
});

describe("the reminders' due classes", () => {
  const now = new Date(2026, 4, 10, 15, 0);
  it.each([
    [undefined, "undated"],
    ["soon", "undated"],
    [new Date(2026, 4, 9, 23, 59).toISOString(), "overdue"],
    [new Date(2026, 4, 10, 0, 0).toISOString(), "today"],
    [new Date(2026, 4, 10, 23, 59).toISOString(), "today"],
    [new Date(2026, 4, 11, 0, 0).toISOString(), "upcoming"],
  ])("%s → %s", (due, cls) => expect(dueClass(due, now)).toBe(cls));

  it("counts the open ones and takes the two due first, undated last", () => {
    const r = (id: string, dueIso?: string, completed = false) => ({ id, title: id, completed, dueIso });
    const summary = summarizeReminders(
      [r("a"), r("b", new Date(2026, 4, 12).toISOString()), r("c", new Date(2026, 4, 1).toISOString()), r("d", new Date(2026, 4, 10, 18).toISOString()), r("e", new Date(2026, 3, 1).toISOString(), true)],
      now,
    );
    expect(summary).toMatchObject({ overdue: 1, today: 1, open: 4 });
    expect(summary.next.map((x) => x.id)).toEqual(["c", "d"]);
    expect(summarizeReminders([r("a"), r("b")], now).next.map((x) => x.id)).toEqual(["a", "b"]);
  });
});
