// The goal orchestrator with a stand-in task runner and a stand-in model, under fake timers: the
// order tasks run in, batches of three, stopping between batches, the state router and its
// graph, the loop's planning gap, the start-up's reset and the resume of a held run.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import type { ModelCallSettings } from "@/lib/ai";

import { addDecisions, readDecisions } from "../decisions";
import { addGoal, readGoals, setGoalStatus } from "../goals";
import type { HubModel } from "../master/prompts";
import type { TaskRunner } from "../runner";
import { addTask, readTasks, TASKS_CHANGED, type AgentTask } from "../tasks";
import { completeTask, dispatchTask, orchestrationStore, startRun } from "../tasks/orchestration";
import { addMember } from "../team";
import { createGoalHub, INTERRUPTED, LOOP_PLAN_GAP_MS, type GoalHost } from "./orchestrator";
import { defineStateGraph, goalState, GOAL_GRAPH } from "./state";

const ROOT = "/home/u/Notes";
const api: ModelCallSettings = { provider: "openai", apiKey: "sk", model: "m" };

/** A runner whose runs end when the test says so; it records the titles in the order they start. */
function standInRunner() {
  const started: string[] = [];
  const open = new Map<string, () => void>();
  const runner: TaskRunner = {
    running: () => new Set(open.keys()),
    subscribe: () => () => undefined,
    refusal: () => null,
    run: (root, task) =>
      new Promise<void>((resolve) => {
        started.push(task.title);
        const store = orchestrationStore(root);
        const run = store.forGoal(task.goalId!);
        if (run) store.upsert(dispatchTask(run, task.id, Date.now()));
        open.set(task.title, () => {
          open.delete(task.title);
          const r = store.forGoal(task.goalId!);
          if (r) store.upsert(completeTask(r, task.id, Date.now()));
          resolve();
        });
      }),
  };
  return { runner, started, finish: (...titles: string[]) => titles.forEach((t) => open.get(t)?.()) };
}

function setup(answers: string[] = [], over: Partial<GoalHost> = {}) {
  const r = standInRunner();
  const calls: string[] = [];
  const notices: Array<[string, Record<string, string | number> | undefined]> = [];
  const model: HubModel = {
    isDesktop: () => true,
    runCliAgent: () => Promise.reject(new Error("no CLI")),
    chatComplete: async (_s, req) => {
      calls.push(req.messages[0].content as string);
      return { text: answers.shift() ?? '{"tasks": [], "questions": []}' } as Awaited<ReturnType<HubModel["chatComplete"]>>;
    },
  };
  const phases = new Map<string, string>();
  const failedLogs: Array<[string, string]> = [];
  const host: GoalHost = {
    now: () => Date.now(),
    isDesktop: () => true,
    profile: () => ({ settings: api, cli: false }),
    configured: () => true,
    profiles: () => [{ id: "p1", name: "OpenAI", provider: "openai", model: "m" }],
    canRun: () => true,
    workspaceName: () => "Notes",
    noteTitles: async () => [],
    writeNote: async () => undefined,
    phase: (_root, id) => phases.get(id),
    failTaskLog: (_root, id, text) => void failedLogs.push([id, text]),
    notify: (_root, key, params) => void notices.push([key, params]),
    openAiSettings: () => undefined,
    recommendTeam: () => undefined,
    runner: () => r.runner,
    loopEnabled: () => true,
    openRoot: () => ROOT,
    model,
    ...over,
  };
  return { hub: createGoalHub(host), ...r, calls, notices, phases, failedLogs };
}

const flush = () => vi.advanceTimersByTimeAsync(0);
const goalTasks = (goalId: string, rows: Array<[string, number | undefined]>): AgentTask[] =>
  rows.map(([title, order]) => addTask(ROOT, { title, goalId, status: "doing", ...(order != null ? { order } : {}) })!);

beforeEach(() => {
  vi.useFakeTimers();
  localStorage.clear();
});
afterEach(() => vi.useRealTimers());

describe("running a goal's tasks in order", () => {
  it("runs orders 1, 1, 2 and a missing one as {1, 1}, then 2, then the missing one", async () => {
    const { hub, started, finish } = setup();
    const goalId = addGoal(ROOT, "Launch")!;
    const tasks = goalTasks(goalId, [["late", undefined], ["b2", 2], ["a1", 1], ["c1", 1]]);
    orchestrationStore(ROOT).upsert(startRun(goalId, tasks.map((t) => t.id), Date.now()));
    const done = hub.runInOrder(ROOT, goalId, tasks);
    await flush();
    expect(started).toEqual(["a1", "c1"]);
    finish("a1");
    await flush();
    expect(started).toEqual(["a1", "c1"]); // the batch waits for all of its tasks
    finish("c1");
    await flush();
    expect(started).toEqual(["a1", "c1", "b2"]);
    finish("b2");
    await flush();
    expect(started).toEqual(["a1", "c1", "b2", "late"]);
    finish("late");
    await done;
    expect(orchestrationStore(ROOT).forGoal(goalId)).toMatchObject({ status: "done", queue: [], inFlight: [] });
  });

  it("starts four tasks of one order as three, then one; a stop between batches starts no more", async () => {
    for (const stopAfterFirst of [false, true]) {
      localStorage.clear();
      const { hub, started, finish } = setup();
      const goalId = addGoal(ROOT, "Docs")!;
      const tasks = goalTasks(goalId, [["t1", 1], ["t2", 1], ["t3", 1], ["t4", 1]]);
      const done = hub.runInOrder(ROOT, goalId, tasks);
      await flush();
      expect(started).toEqual(["t1", "t2", "t3"]);
      if (stopAfterFirst) hub.stop(ROOT, goalId);
      finish("t1", "t2", "t3");
      await flush();
      expect(started).toEqual(stopAfterFirst ? ["t1", "t2", "t3"] : ["t1", "t2", "t3", "t4"]);
      finish("t4");
      await done;
    }
  });
});

describe("the goal state", () => {
  it("routes an active goal by its decisions, run and tasks", () => {
    const goalId = addGoal(ROOT, "G")!;
    const goal = readGoals(ROOT)[0];
    const run = startRun(goalId, ["x"], 1);
    const [pending] = addDecisions(ROOT, [{ question: "Which market?", goalId }]);
    const answered = { ...pending, status: "answered" as const };
    const taskDecision = { ...pending, id: "d2", taskId: "t", report: false };
    const task = { id: "t", title: "T", detail: "", status: "todo", tags: [], goalId, createdAt: "", updatedAt: 0 } as AgentTask;
    const cases: Array<[string, Parameters<typeof goalState>, string]> = [
      ["not active", [{ ...goal, status: "done" }, [], [pending], run], "idle"],
      ["pending planning decision", [goal, [task], [pending], run], "awaiting-decisions"],
      ["resumable run", [goal, [task], [taskDecision], run], "resume-run"],
      ["has tasks", [goal, [task], [], { ...run, queue: [], status: "done" }], "idle"],
      ["resolved decisions", [goal, [], [answered], null], "ready-to-replan"],
      ["nothing yet", [goal, [], [], null], "needs-plan"],
    ];
    for (const [name, args, want] of cases) expect(goalState(...args), name).toBe(want);
    expect(GOAL_GRAPH.allows("needs-plan", "awaiting-decisions")).toBe(true);
    expect(GOAL_GRAPH.allows("awaiting-decisions", "idle")).toBe(false);
    expect(GOAL_GRAPH.next("idle")).toEqual(["end"]);
  });

  it("refuses a graph with an edge to or from an unknown state", () => {
    expect(() => defineStateGraph(["a", "b"], { a: ["c"] })).toThrow(/^state-graph: edge a → c/);
    expect(() => defineStateGraph(["a"], { z: ["a"] })).toThrow(/^state-graph: edge z → a/);
  });
});

describe("the background loop's pass", () => {
  it("plans a goal that needs a plan at most once in 30 minutes", async () => {
    const { hub, calls } = setup();
    addMember(ROOT, "Mina", "writer");
    const goalId = addGoal(ROOT, "Write the guide")!;
    expect(hub.loopPass(ROOT)).toBe(`plan:${goalId}`);
    await flush();
    expect(calls).toHaveLength(1); // the plan came back empty: the goal still needs one
    vi.advanceTimersByTime(240_000);
    expect(hub.loopPass(ROOT)).toBeNull();
    vi.advanceTimersByTime(LOOP_PLAN_GAP_MS - 240_000 - 1);
    expect(hub.loopPass(ROOT)).toBeNull();
    vi.advanceTimersByTime(1);
    expect(hub.loopPass(ROOT)).toBe(`plan:${goalId}`);
    await flush();
    expect(calls).toHaveLength(2);
  });

  it("does nothing while the agent task pipeline is switched off", () => {
    const { hub } = setup([], { loopEnabled: () => false });
    addGoal(ROOT, "Off");
    expect(hub.loopPass(ROOT)).toBeNull();
  });

  it("skips goals awaiting answers and runs a goal's pending tasks", async () => {
    const { hub, started, finish } = setup();
    const waiting = addGoal(ROOT, "Waiting")!;
    addDecisions(ROOT, [{ question: "Budget?", goalId: waiting }]);
    expect(hub.loopPass(ROOT)).toBeNull();
    const goalId = addGoal(ROOT, "Pending")!;
    addTask(ROOT, { title: "p1", goalId, order: 1 });
    expect(hub.loopPass(ROOT)).toBe(`pending:${goalId}`);
    await flush();
    expect(started).toEqual(["p1"]);
    expect(hub.loopPass(ROOT)).toBeNull(); // running in this window
    finish("p1");
  });
});

describe("the run goal path", () => {
  it("stores the run of the tasks it creates doing before anything is awaited, and runs them by order", async () => {
    const plan = JSON.stringify({ tasks: [{ title: "second", order: 2 }, { title: "first", order: 1, agentName: "mina", workflowDiagram: "flowchart TD\n A-->B" }] });
    const { hub, started, notices } = setup([plan]);
    addMember(ROOT, "Mina", "writer");
    const goalId = addGoal(ROOT, "Ship")!;
    // whenever "doing" tasks land in the store, their run is there before anything else can run
    const seen: Array<number | undefined> = [];
    const onTasks = () => queueMicrotask(() => seen.push(orchestrationStore(ROOT).forGoal(goalId)?.startedAt));
    window.addEventListener(TASKS_CHANGED, onTasks);
    const running = hub.runGoal(ROOT, goalId);
    await flush();
    const tasks = readTasks(ROOT);
    expect(tasks.map((t) => [t.title, t.status, t.order, t.agentName])).toEqual([
      ["second", "doing", 2, undefined],
      ["first", "doing", 1, "Mina"],
    ]);
    expect(tasks[1].workflowId).toBeTruthy();
    expect(orchestrationStore(ROOT).forGoal(goalId)?.queue.length).toBe(1); // "first" was dispatched
    expect(started).toEqual(["first"]);
    expect(notices).toContainEqual(["workspace.goalRun.running", { running: 2 }]);
    window.removeEventListener(TASKS_CHANGED, onTasks);
    expect(seen.length).toBeGreaterThan(0);
    expect(seen.every((at) => typeof at === "number")).toBe(true);
    hub.stop(ROOT, goalId);
    void running;
  });

  it("answering or dismissing the last planning question re-plans at most five times", async () => {
    const { hub, calls, notices } = setup();
    addMember(ROOT, "Mina", "writer");
    const goalId = addGoal(ROOT, "Plan me")!;
    for (let i = 0; i < 7; i++) {
      const [d] = addDecisions(ROOT, [{ question: `q${i}`, goalId }]);
      hub.answer(ROOT, d.id, `a${i}`);
      await flush();
    }
    expect(calls).toHaveLength(5);
    expect(notices.filter(([k]) => k === "workspace.decision.resumed")).toHaveLength(5);
  });

  it("deleting a goal's last pending planning question stops and archives it", () => {
    const { hub } = setup();
    const goalId = addGoal(ROOT, "Drop me")!;
    const [a, b] = addDecisions(ROOT, [{ question: "one", goalId }, { question: "two", goalId }]);
    hub.remove(ROOT, a.id);
    expect(readGoals(ROOT)[0].status).toBe("active");
    hub.remove(ROOT, b.id);
    expect(readGoals(ROOT)[0].status).toBe("archived");
    const other = addGoal(ROOT, "Clear me")!;
    addDecisions(ROOT, [{ question: "three", goalId: other }]);
    hub.clear(ROOT);
    expect(readGoals(ROOT).find((g) => g.id === other)?.status).toBe("archived");
    expect(readDecisions(ROOT)).toEqual([]);
  });
});

describe("the start-up and the resume", () => {
  it("puts back doing tasks of a finished run or of no goal, and keeps a running run's", () => {
    const { hub, failedLogs } = setup();
    const finished = addGoal(ROOT, "Finished")!;
    const noRun = addGoal(ROOT, "No run")!;
    const [a] = goalTasks(finished, [["of finished", 1]]);
    const [b] = goalTasks(noRun, [["of no run", 1]]);
    const loose = addTask(ROOT, { title: "loose", status: "doing" })!;
    orchestrationStore(ROOT).upsert({ ...startRun(finished, [], 1), status: "done", finalizedAt: 2 });
    hub.startUp(ROOT);
    const status = (id: string) => readTasks(ROOT).find((t) => t.id === id)?.status;
    expect([status(a.id), status(b.id), status(loose.id)]).toEqual(["todo", "doing", "todo"]);
    expect(failedLogs).toHaveLength(2);
    expect(failedLogs).toEqual(expect.arrayContaining([[a.id, INTERRUPTED], [loose.id, INTERRUPTED]]));
  });

  it("leaves a run whose only pending task awaits its merge, and gives up after three attempts", async () => {
    const { hub, phases, started } = setup();
    const goalId = addGoal(ROOT, "Merge")!;
    const [t] = goalTasks(goalId, [["pr task", 1]]);
    const store = orchestrationStore(ROOT);
    store.upsert(dispatchTask(startRun(goalId, [t.id], 1), t.id, 1));
    phases.set(t.id, "merge-ready");
    await hub.resume(ROOT, goalId);
    expect(store.forGoal(goalId)).toMatchObject({ attempt: 0, inFlight: [t.id] });
    expect(started).toEqual([]);
    expect(hub.loopPass(ROOT)).toBeNull(); // nothing to do while the pull request waits
    // the watcher reports the merge: the run completes and the loop finalises the goal
    store.upsert(completeTask(store.forGoal(goalId)!, t.id, 2));
    expect(hub.loopPass(ROOT)).toBe(`finalize:${goalId}`);
    await flush();
    expect(store.forGoal(goalId)?.finalizedAt).toBeTypeOf("number");

    const again = addGoal(ROOT, "Stuck")!;
    const [u] = goalTasks(again, [["stuck task", 1]]);
    store.upsert({ ...dispatchTask(startRun(again, [u.id], 1), u.id, 1), attempt: 3 });
    await hub.resume(ROOT, again);
    expect(store.forGoal(again)?.status).toBe("failed");
  });

  it("finalises only the run of a goal the user marked done", async () => {
    const { hub, calls } = setup();
    const goalId = addGoal(ROOT, "User done")!;
    orchestrationStore(ROOT).upsert({ ...startRun(goalId, [], 1), status: "done" });
    setGoalStatus(ROOT, goalId, "done");
    await hub.finalize(ROOT, goalId);
    expect(calls).toEqual([]);
    expect(orchestrationStore(ROOT).forGoal(goalId)?.finalizedAt).toBeTypeOf("number");
  });
});
