import { afterEach, describe, expect, it, vi } from "vitest";

import { RUN_LOGS_PREFIX, saveTaskRunLogs, type TaskRunLogs } from "@/lib/git";

import { taskRunLogSource } from "./hubSources";

const ROOT = "/home/u/Notes";

const logs: TaskRunLogs = {
  old: { taskId: "old", taskTitle: "Old", status: "done", startedAt: 1, endedAt: 2, events: [] },
  new: {
    taskId: "new",
    taskTitle: "New",
    status: "running",
    startedAt: 5,
    events: [{ ts: 5, type: "status", text: "started" }],
    execution: { phase: "reviewing", repoRoot: "/r", updatedAt: 5, worktreePath: "/r/.wt/new", prUrl: "https://example.org/pr/1" },
  },
};

afterEach(() => localStorage.clear());

describe("the hub's task run logs", () => {
  it("reads the stored logs newest first, and hears its own removal and clearing", () => {
    vi.useFakeTimers();
    try {
      saveTaskRunLogs(ROOT, logs);
      expect(taskRunLogSource.read(ROOT)).toEqual([
        { taskId: "new", taskTitle: "New", status: "running", startedAt: 5, events: logs.new.events, phase: "reviewing", paths: ["/r/.wt/new"], prUrl: "https://example.org/pr/1" },
        { taskId: "old", taskTitle: "Old", status: "done", startedAt: 1, endedAt: 2, events: [] },
      ]);
      const heard = vi.fn();
      const off = taskRunLogSource.subscribe(ROOT, heard);
      taskRunLogSource.remove(ROOT, "old");
      expect(heard).toHaveBeenCalledTimes(1);
      expect(taskRunLogSource.read(ROOT).map((l) => l.taskId)).toEqual(["new"]);
      // a write of the task runs in this window is heard by the poll
      localStorage.setItem(RUN_LOGS_PREFIX + ROOT, JSON.stringify({ ...logs, new: { ...logs.new, status: "done" } }));
      vi.advanceTimersByTime(1600);
      expect(heard).toHaveBeenCalledTimes(2);
      taskRunLogSource.clear(ROOT);
      expect(heard).toHaveBeenCalledTimes(3);
      expect(taskRunLogSource.read(ROOT)).toEqual([]);
      off();
    } finally {
      vi.useRealTimers();
    }
  });
});
