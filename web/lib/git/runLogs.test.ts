import { act, createElement } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it } from "vitest";

import { loadTaskRunLogs, pruneTaskRunLogs, RUN_LOGS_PREFIX, saveTaskRunLogs, taskRunLogStore, type TaskRunLog, type TaskRunLogs } from "./runLogs";
import { useTaskRunLogs } from "./useTaskRunLogs";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const ROOT = "/work/ws";
const KEY = RUN_LOGS_PREFIX + ROOT;
const log = (taskId: string, startedAt: number, patch: Partial<TaskRunLog> = {}): TaskRunLog => ({
  taskId,
  taskTitle: taskId,
  status: "done",
  startedAt,
  events: [],
  ...patch,
});

beforeEach(() => localStorage.clear());

describe("run-log storage", () => {
  it("keeps the 30 newest of 31 finished logs", () => {
    const logs: TaskRunLogs = Object.fromEntries(Array.from({ length: 31 }, (_, i) => [`t${i}`, log(`t${i}`, 1000 + i)]));
    const kept = pruneTaskRunLogs(logs);
    expect(Object.keys(kept)).toHaveLength(30);
    expect(kept.t0).toBeUndefined();
  });

  it("keeps an unfinished execution even when it is the oldest", () => {
    const logs: TaskRunLogs = Object.fromEntries(Array.from({ length: 31 }, (_, i) => [`t${i}`, log(`t${i}`, 1000 + i)]));
    logs.t0 = log("t0", 1000, { execution: { phase: "reviewing", repoRoot: "/r", updatedAt: 1 } });
    logs.t1 = log("t1", 1001, { execution: { phase: "complete", repoRoot: "/r", updatedAt: 1 } });
    const kept = saveTaskRunLogs(ROOT, logs);
    expect(kept.t0).toBeDefined();
    expect(kept.t1).toBeUndefined();
    expect(Object.keys(loadTaskRunLogs(ROOT))).toHaveLength(30);
  });

  it("reads stored logs defensively", () => {
    localStorage.setItem(
      KEY,
      JSON.stringify({
        good: {
          taskId: "good",
          taskTitle: "T",
          status: "paused",
          startedAt: 5,
          provider: "gpt",
          events: [
            { ts: 1, type: "tool", text: "ls" },
            { ts: "x", type: "tool", text: "bad" },
            { ts: 2, type: "shout", text: "bad" },
            { ts: 3, type: "error", text: "e", detail: "" },
          ],
          execution: { phase: "running", repoRoot: "  /r  ", branch: "  ", prNumber: 4, reviewAttempts: 1.5 },
        },
        noTitle: { taskId: "noTitle", startedAt: 1, events: [] },
        noStart: { taskId: "noStart", taskTitle: "x", events: [] },
        badExecution: { taskId: "badExecution", taskTitle: "x", startedAt: 1, execution: { phase: "sleeping", repoRoot: "/r" } },
      }),
    );
    const logs = loadTaskRunLogs(ROOT);
    expect(Object.keys(logs).sort()).toEqual(["badExecution", "good"]);
    expect(logs.good).toEqual({
      taskId: "good",
      taskTitle: "T",
      status: "running",
      startedAt: 5,
      events: [
        { ts: 1, type: "tool", text: "ls" },
        { ts: 3, type: "error", text: "e" },
      ],
      execution: { phase: "running", repoRoot: "/r", prNumber: 4, updatedAt: 0 },
    });
    expect(logs.badExecution.execution).toBeUndefined();
    localStorage.setItem(KEY, "{broken");
    expect(loadTaskRunLogs(ROOT)).toEqual({});
  });
});

describe("the run-log store", () => {
  function store(now = () => 100) {
    let logs: TaskRunLogs = {};
    const s = taskRunLogStore(
      ROOT,
      () => logs,
      (next) => (logs = next),
      now,
    );
    return { s, logs: () => logs };
  }

  it("starts, records and finishes a run, keeping the execution of the run before", () => {
    const { s, logs } = store();
    s.startLog("t", { taskTitle: "Task", provider: "claude" });
    s.updateExecution("t", { phase: "running", repoRoot: "/r", branch: "feat/t" });
    s.startLog("t", { taskTitle: "Task again" });
    expect(logs().t).toMatchObject({
      status: "running",
      startedAt: 100,
      events: [{ type: "status", text: "시작", ts: 100 }],
      execution: { phase: "running", branch: "feat/t" },
    });
    s.finishLog("t", "failed", "  boom  ");
    expect(logs().t).toMatchObject({ status: "failed", endedAt: 100 });
    expect(logs().t.events.at(-1)).toEqual({ ts: 100, type: "status", text: "boom" });
    s.finishLog("missing", "done");
    expect(logs().missing).toBeUndefined();
    expect(loadTaskRunLogs(ROOT).t.status).toBe("failed");
  });

  it("keeps the last 500 events and saves appended events only with the next save or a flush", () => {
    const { s } = store();
    s.startLog("t", { taskTitle: "Task" });
    for (let i = 0; i < 600; i++) s.appendEvent("t", { type: "assistant", text: `e${i}` });
    expect(loadTaskRunLogs(ROOT).t.events).toHaveLength(1);
    s.flush();
    const events = loadTaskRunLogs(ROOT).t.events;
    expect(events).toHaveLength(500);
    expect(events.at(-1)?.text).toBe("e599");
  });
});

describe("useTaskRunLogs", () => {
  let host: HTMLDivElement;
  let api: ReturnType<typeof useTaskRunLogs>;
  function Probe({ root }: { root: string }) {
    api = useTaskRunLogs(root);
    return null;
  }
  afterEach(() => host?.remove());

  it("saves events appended since the last save when the page is hidden, and loads another root's logs", async () => {
    host = document.createElement("div");
    const reactRoot = createRoot(host);
    await act(async () => reactRoot.render(createElement(Probe, { root: ROOT })));
    act(() => api.startLog("t", { taskTitle: "Task" }));
    act(() => api.appendEvent("t", { type: "tool", text: "npm test" }));
    expect(api.logs.t.events).toHaveLength(2);
    expect(loadTaskRunLogs(ROOT).t.events).toHaveLength(1);
    act(() => void window.dispatchEvent(new Event("pagehide")));
    expect(loadTaskRunLogs(ROOT).t.events.map((e) => e.text)).toEqual(["시작", "npm test"]);
    await act(async () => reactRoot.render(createElement(Probe, { root: "/other" })));
    expect(api.logs).toEqual({});
    act(() => reactRoot.unmount());
  });
});
