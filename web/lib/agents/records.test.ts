import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { readActivities } from "./activity";
import {
  addDecisions,
  answerDecision,
  answeredForGoal,
  coerceDecisions,
  decisionsKey,
  dismissDecision,
  goalResolved,
  pendingCount,
  pendingDecisions,
  readDecisions,
} from "./decisions";
import { addGoal, addProposedGoals, readGoals, setGoalStatus } from "./goals";
import { resultDocumentIndex } from "./resultDocs";
import { addTask, coerceTasks, followTaskDocs, moveTask, readTasks, sortTasks, taskTags, updateTask, type AgentTask } from "./tasks";
import { addMember, addProposedMembers, acceptMember, MASTER_MEMBER, readTeam, updateMember } from "./team";

const ROOT = "/home/u/Notes";

beforeEach(() => localStorage.clear());
afterEach(() => vi.useRealTimers());

describe("task reader", () => {
  it.each([
    [
      "repeated ids keep the first",
      [
        { id: "a", title: "One" },
        { id: "a", title: "Two" },
      ],
      [{ title: "One" }],
    ],
    ["an unknown status reads as todo", [{ id: "a", title: "T", status: "blocked" }], [{ status: "todo" }]],
    [
      "tags: leading #, blanks and repeats in any case go",
      [{ id: "a", title: "T", tags: ["#Design", "design", " ", "##ops", 3] }],
      [{ tags: ["Design", "ops"] }],
    ],
    [
      "a plan of blanks, an unknown origin and an infinite order go",
      [{ id: "a", title: "T", plan: [" ", ""], origin: "boss", order: Infinity, resultDocs: ["a.md", " "] }],
      [{ id: "a", title: "T", detail: "", status: "todo", tags: [], resultDocs: ["a.md"], createdAt: "", updatedAt: 0 }],
    ],
  ])("%s", (_name, value, want) => {
    const got = coerceTasks(value);
    expect(got).toHaveLength(want.length);
    want.forEach((w, i) => expect(got[i]).toMatchObject(w));
    if (_name.startsWith("a plan")) expect(got[0]).toEqual(want[0]);
  });
});

describe("task views", () => {
  const t = (id: string, over: Partial<AgentTask>): AgentTask => ({
    id,
    title: id,
    detail: "",
    status: "todo",
    tags: [],
    createdAt: "",
    updatedAt: 0,
    ...over,
  });

  it.each([
    [
      "title descending, equal titles: newest update first",
      "title",
      true,
      [t("a", { title: "Same", updatedAt: 1 }), t("b", { title: "same", updatedAt: 5 }), t("c", { title: "Alpha", updatedAt: 9 })],
      ["b", "a", "c"],
    ],
    [
      "title ascending, equal titles: newest update first too",
      "title",
      false,
      [t("a", { title: "Same", updatedAt: 1 }), t("b", { title: "same", updatedAt: 5 }), t("c", { title: "Alpha" })],
      ["c", "b", "a"],
    ],
    [
      "status: todo < doing < done",
      "status",
      false,
      [t("a", { status: "done" }), t("b", { status: "todo" }), t("c", { status: "doing" })],
      ["b", "c", "a"],
    ],
    [
      "created, ties by update",
      "created",
      true,
      [t("a", { createdAt: "2026-01-01", updatedAt: 1 }), t("b", { createdAt: "2026-01-01", updatedAt: 2 }), t("c", { createdAt: "2026-02-01" })],
      ["c", "b", "a"],
    ],
  ] as const)("%s", (_n, key, desc, list, ids) => {
    expect(sortTasks(list, key, desc).map((x) => x.id)).toEqual(ids);
  });

  it("lists one spelling per tag, the first met, sorted without case", () => {
    expect(taskTags([t("a", { tags: ["ops", "Design"] }), t("b", { tags: ["design", "api"] })])).toEqual(["api", "Design", "ops"]);
  });

  it("moves past either end change nothing; a move numbers the whole list", () => {
    const list = [t("a", { order: 7 }), t("b", {}), t("c", { order: 2 })];
    expect(moveTask(list, "a", "up")).toBeNull();
    expect(moveTask(list, "c", "down")).toBeNull();
    expect(moveTask(list, "b", "up")?.map((x) => [x.id, x.order])).toEqual([
      ["b", 1],
      ["a", 2],
      ["c", 3],
    ]);
  });
});

describe("task store", () => {
  it("adds first with trimmed fields, updates pairs and drops emptied fields, follows renames", () => {
    const first = addTask(ROOT, { title: "  Draft  ", detail: " d ", tags: ["#x", "X"], goalId: " " }, new Date(1000))!;
    const second = addTask(ROOT, { title: "Ship", agentId: "m1", agentName: "Ada" })!;
    expect(addTask(ROOT, { title: "  " })).toBeNull();
    expect(readTasks(ROOT).map((x) => x.id)).toEqual([second.id, first.id]);
    expect(first).toMatchObject({ title: "Draft", detail: "d", tags: ["x"], status: "todo" });
    expect(first.goalId).toBeUndefined();

    updateTask(ROOT, second.id, { agentId: "", resultDocs: ["out/a.md"], plan: [] }, 5000);
    const updated = readTasks(ROOT)[0];
    expect(updated).toMatchObject({ resultDocs: ["out/a.md"], updatedAt: 5000 });
    expect(updated.agentId).toBeUndefined();
    expect(updated.agentName).toBeUndefined();

    expect(followTaskDocs(ROOT, { type: "rename", root: ROOT, from: "other.md", to: "x.md" }, 6000)).toBe(false);
    expect(followTaskDocs(ROOT, { type: "renameFolder", root: ROOT, from: "out", to: "done" }, 7000)).toBe(true);
    const [moved, untouched] = readTasks(ROOT);
    expect(moved).toMatchObject({ resultDocs: ["done/a.md"], updatedAt: 7000 });
    expect(untouched.updatedAt).toBe(1000);
  });
});

describe("team operations", () => {
  it("a first edit of the master stores the default master, with id master", () => {
    addMember(ROOT, "Ada", "Plans");
    updateMember(ROOT, "master", { persona: "Calm" });
    const team = readTeam(ROOT);
    expect(team[0]).toEqual({ ...MASTER_MEMBER, persona: "Calm" });
    expect(team).toHaveLength(2);
    expect(readActivities(ROOT).map((a) => a.title)).toEqual(["에이전트 수정: 마스터", "에이전트 추가: Ada"]);
  });

  it.each([
    ["a name equal after punctuation and case", [{ name: "Dr. Kim (Lead)" }], [{ name: "dr kim lead" }], 0],
    ["a title equal once punctuation runs are one blank", [{ name: "A", title: "QA—Engineer" }], [{ name: "B", title: "qa engineer" }], 0],
    ["a title whose dot splits a word", [{ name: "A", title: "Q.A Engineer" }], [{ name: "B", title: "qa engineer" }], 1],
    ["a role when there is no title", [{ name: "A", role: "Writes code" }], [{ name: "B", role: "writes  code" }], 0],
    ["the master's name", [], [{ name: "마스터" }], 0],
    ["an earlier candidate", [], [{ name: "New" }, { name: "new" }], 1],
  ])("proposals: %s", (_n, members, candidates, added) => {
    for (const m of members) addMember(ROOT, m.name, (m as { role?: string }).role ?? "", (m as { title?: string }).title);
    expect(addProposedMembers(ROOT, candidates)).toBe(added);
  });

  it("accepting clears the flag once", () => {
    addProposedMembers(ROOT, [{ name: "Bo", role: "Research" }]);
    const bo = readTeam(ROOT)[0];
    expect(bo).toMatchObject({ kind: "member", proposedByAgent: true });
    expect(acceptMember(ROOT, bo.id)).toBe(true);
    expect(acceptMember(ROOT, bo.id)).toBe(false);
    expect(readTeam(ROOT)[0].proposedByAgent).toBeUndefined();
  });
});

describe("goal operations", () => {
  it("a proposal differing from an archived goal only in case adds nothing", () => {
    const id = addGoal(ROOT, "Launch Beta")!;
    setGoalStatus(ROOT, id, "archived");
    expect(addProposedGoals(ROOT, [{ title: "launch beta " }, { title: "New" }, { title: "NEW" }])).toBe(1);
    expect(readGoals(ROOT).find((g) => g.title === "New")).toMatchObject({ status: "proposed", proposedByAgent: true });
    expect(readActivities(ROOT)[0]).toMatchObject({ kind: "master-run", title: "목표 추천", detail: "새 목표 1" });
  });
});

describe("decisions", () => {
  it.each([
    ["report absent with a task reads as a report", { taskId: "t" }, { report: true }],
    ["report absent without a task reads as a question", { goalId: "g" }, { report: false }],
    ["a choice with only blank choices reads as free", { kind: "choice", choices: [" ", ""] }, { kind: "free", choices: [] }],
    ["choices trimmed and repeats dropped in any case", { kind: "choice", choices: [" A ", "a", "B"] }, { kind: "choice", choices: ["A", "B"] }],
    ["choices of a free decision go", { kind: "free", choices: ["A"] }, { kind: "free", choices: [] }],
    ["an unknown status reads as pending", { status: "later" }, { status: "pending" }],
  ])("reader: %s", (_n, over, want) => {
    expect(coerceDecisions([{ id: "d", question: "Q?", ...over }])[0]).toMatchObject(want);
  });

  it("a stored task decision without report is not pending", () => {
    localStorage.setItem(decisionsKey(ROOT), JSON.stringify([{ id: "d", question: "Q?", taskId: "t", status: "pending" }]));
    expect(pendingCount(readDecisions(ROOT))).toBe(0);
  });

  it("keys: one goal asks once, two goals twice, a dismissed question again", () => {
    expect(
      addDecisions(ROOT, [
        { question: "Which DB?", goalId: "g1" },
        { question: "which db? ", goalId: "g1" },
      ]),
    ).toHaveLength(1);
    expect(addDecisions(ROOT, [{ question: "Which DB?", goalId: "g1" }])).toHaveLength(0);
    expect(addDecisions(ROOT, [{ question: "Which DB?", goalId: "g2" }])).toHaveLength(1);
    const [g2] = readDecisions(ROOT);
    dismissDecision(ROOT, g2.id);
    expect(addDecisions(ROOT, [{ question: "Which DB?", goalId: "g2" }, { question: "  " }])).toHaveLength(1);
    expect(pendingDecisions(readDecisions(ROOT))).toHaveLength(2);
  });

  it("logs one request naming the questions and their shared goal", () => {
    addDecisions(ROOT, [
      { question: "Pick a name", goalId: "g", kind: "choice", choices: ["A", "B"] },
      { question: "Deadline?", goalId: "g" },
    ]);
    expect(readActivities(ROOT)[0]).toMatchObject({
      kind: "decision",
      agentId: "master",
      agentName: "마스터",
      title: "확인 요청",
      detail: "사용자 결정 2건 대기\n• Pick a name (A / B)\n• Deadline?",
      goalId: "g",
    });
  });

  it("answering a task decision writes into the task and logs the answer", () => {
    const task = addTask(ROOT, { title: "Write", detail: "Old" })!;
    const [d] = addDecisions(ROOT, [{ question: "Tone?", taskId: task.id, report: false }]);
    expect(pendingCount(readDecisions(ROOT))).toBe(1);
    answerDecision(ROOT, d.id, " Formal ", 9000);
    expect(readTasks(ROOT)[0].detail).toBe("Old\n\n[사용자 결정] Tone? → Formal");
    expect(readActivities(ROOT)[0]).toMatchObject({ kind: "decision", title: "결정 답변: Tone?", detail: "Formal", taskId: task.id });
    expect(readDecisions(ROOT)[0]).toMatchObject({ status: "answered", answer: "Formal", decidedAt: 9000 });
  });

  it("a goal is resolved once it has questions and none pending", () => {
    const made = addDecisions(ROOT, [
      { question: "A", goalId: "g" },
      { question: "B", goalId: "g" },
    ]);
    expect(goalResolved(readDecisions(ROOT), "g")).toBe(false);
    answerDecision(ROOT, made[0].id, "yes");
    dismissDecision(ROOT, made[1].id);
    expect(goalResolved(readDecisions(ROOT), "g")).toBe(true);
    expect(goalResolved(readDecisions(ROOT), "other")).toBe(false);
    expect(answeredForGoal(readDecisions(ROOT), "g")).toEqual([{ question: "A", answer: "yes" }]);
  });
});

describe("result-document index", () => {
  it("keeps the latest mention of a path across sources, newest first, web links left out", () => {
    const index = resultDocumentIndex({
      activities: [
        {
          id: "a",
          at: "2026-01-02T00:00:00.000Z",
          agentId: "m",
          agentName: "",
          kind: "task-run",
          title: "Ran",
          href: "./Out/Report.md",
          hrefLabel: "Report",
        },
        { id: "b", at: "2026-01-05T00:00:00.000Z", agentId: "m", agentName: "", kind: "task-run", title: "Web", href: "https://x.test/a" },
      ],
      runs: [{ id: "r", at: "2026-01-01T00:00:00.000Z", kind: "other", status: "ok", title: "Run", href: "out/report.md" }],
      tasks: [
        {
          id: "t",
          title: "Task",
          detail: "",
          status: "done",
          tags: [],
          goalId: "g",
          resultDocs: ["notes/b.md"],
          createdAt: "",
          updatedAt: Date.parse("2026-01-03T00:00:00Z"),
        },
      ],
      goals: [{ id: "g", title: "Goal", detail: "", status: "active", createdAt: "", updatedAt: 0 }],
    });
    expect(index.map((e) => [e.path, e.label, e.source])).toEqual([
      ["notes/b.md", "b.md", "task"],
      ["./Out/Report.md", "Report", "activity"],
    ]);
    expect(index[0]).toMatchObject({ goalId: "g", goalTitle: "Goal", taskId: "t", context: "Task" });
  });
});
