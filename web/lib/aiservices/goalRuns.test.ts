// The goal loop's schedule while a workspace is open: a pass 2 s after opening and after each
// change of goals or tasks (changes close together make one), one every 240 s, the start-up once.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { addGoal, addTask, type GoalHub } from "@/lib/agents";

import { followGoals } from "./goalRuns";

const ROOT = "/home/u/Loop";

beforeEach(() => {
  vi.useFakeTimers();
  localStorage.clear();
});
afterEach(() => vi.useRealTimers());

describe("the goal loop", () => {
  it("passes 2 s after a change and every 240 s, and stops with the workspace", () => {
    const passes: number[] = [];
    const calls: string[] = [];
    const hub = { loopPass: () => (passes.push(Date.now()), null), startUp: () => calls.push("startUp"), reset: () => calls.push("reset") } as unknown as GoalHub;
    const t0 = Date.now();
    const stop = followGoals(hub, ROOT);
    expect(calls).toEqual(["reset", "startUp"]);
    vi.advanceTimersByTime(2_000);
    expect(passes.map((p) => p - t0)).toEqual([2_000]);
    addGoal(ROOT, "G");
    vi.advanceTimersByTime(1_000);
    addTask(ROOT, { title: "T" });
    vi.advanceTimersByTime(2_000);
    expect(passes.map((p) => p - t0)).toEqual([2_000, 5_000]);
    vi.advanceTimersByTime(240_000 - 5_000);
    expect(passes.map((p) => p - t0)).toEqual([2_000, 5_000, 240_000]);
    stop();
    addGoal(ROOT, "H");
    vi.advanceTimersByTime(500_000);
    expect(passes).toHaveLength(3);
    followGoals(hub, ROOT)();
    expect(calls).toEqual(["reset", "startUp", "startUp"]); // the same workspace keeps its flags
  });
});
