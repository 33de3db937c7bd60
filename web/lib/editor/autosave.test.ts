import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { backoffMs, createAutosave, saveErrorText } from "./autosave";

const ENOSPC = new Error("bridge 500: No space left on device (os error 28)");

/** A save whose answers are scripted: each call takes the next outcome ("ok" or an error). */
function scripted(outcomes: ("ok" | Error)[]) {
  const calls: number[] = [];
  const save = vi.fn(async () => {
    calls.push(Date.now());
    const next = outcomes.shift() ?? "ok";
    if (next !== "ok") throw next;
  });
  return { save, calls };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("a save that fails", () => {
  it("keeps the change pending and tries again after 1, 2, 4 s until one succeeds", async () => {
    const { save } = scripted([ENOSPC, ENOSPC, ENOSPC, "ok"]);
    const settled = vi.fn();
    const a = createAutosave(save, 700, { settled });
    a.touch();
    await vi.advanceTimersByTimeAsync(700);
    expect(save).toHaveBeenCalledTimes(1);
    expect(a.pending()).toBe(true);
    expect(a.failure()).toBe(ENOSPC);
    expect(settled).toHaveBeenLastCalledWith(ENOSPC, true);

    // the back-off: nothing before each step, one attempt at it
    for (const [wait, calls] of [
      [999, 1],
      [1, 2],
      [1999, 2],
      [1, 3],
      [3999, 3],
      [1, 4],
    ] as const) {
      await vi.advanceTimersByTimeAsync(wait);
      expect(save).toHaveBeenCalledTimes(calls);
    }
    expect(a.pending()).toBe(false);
    expect(a.failure()).toBeNull();
    expect(settled).toHaveBeenLastCalledWith(null, false);
    // saved: no more attempts
    await vi.advanceTimersByTimeAsync(60_000);
    expect(save).toHaveBeenCalledTimes(4);
  });

  it("doubles the wait up to 30 s", () => {
    expect([1, 2, 3, 4, 5, 6, 7, 20].map(backoffMs)).toEqual([1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000]);
  });

  it("retry tries at once and restarts the back-off; flush and flushPending never reject", async () => {
    const { save } = scripted([ENOSPC, ENOSPC, "ok"]);
    const a = createAutosave(save, 700);
    a.touch();
    await expect(a.flushPending()).resolves.toBeUndefined();
    expect(a.failure()).toBe(ENOSPC);
    await expect(a.retry()).resolves.toBeUndefined();
    expect(save).toHaveBeenCalledTimes(2);
    await a.retry();
    expect(save).toHaveBeenCalledTimes(3);
    expect(a.pending()).toBe(false);
    // nothing failed: retry does nothing
    await a.retry();
    expect(save).toHaveBeenCalledTimes(3);
  });

  it("a change typed while a save is under way stays pending after it and is saved after it, never at the same time", async () => {
    let release!: () => void;
    let inFlight = 0;
    let most = 0;
    const save = vi.fn(async () => {
      inFlight += 1;
      most = Math.max(most, inFlight);
      if (save.mock.calls.length === 1) await new Promise<void>((r) => (release = r));
      inFlight -= 1;
    });
    const a = createAutosave(save, 700);
    a.touch();
    await vi.advanceTimersByTimeAsync(700);
    a.touch(); // typed during the first save
    await vi.advanceTimersByTimeAsync(700); // its timer fires while the first save still runs
    expect(save).toHaveBeenCalledTimes(1);
    release();
    await vi.advanceTimersByTimeAsync(0);
    expect(save).toHaveBeenCalledTimes(2);
    expect(most).toBe(1);
    expect(a.pending()).toBe(false);
  });

  it("a cancel during a failing save forgets it: no failure, no retry", async () => {
    let fail!: (e: Error) => void;
    const save = vi.fn(() => new Promise<void>((_, reject) => (fail = reject)));
    const a = createAutosave(save, 700);
    a.touch();
    await vi.advanceTimersByTimeAsync(700);
    a.cancel();
    fail(ENOSPC);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(save).toHaveBeenCalledTimes(1);
    expect(a.pending()).toBe(false);
    expect(a.failure()).toBeNull();
  });

  it("after dispose a failing save is still reported, but not tried again", async () => {
    const { save } = scripted([ENOSPC]);
    const settled = vi.fn();
    const a = createAutosave(save, 700, { settled });
    a.touch();
    const last = a.flushPending();
    a.dispose();
    await last;
    expect(settled).toHaveBeenCalledWith(ENOSPC, true);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(save).toHaveBeenCalledTimes(1);
    expect(a.pending()).toBe(true);
  });

  it.each([
    [ENOSPC, "No space left on device (os error 28)"],
    [new Error("Permission denied (os error 13)"), "Permission denied (os error 13)"],
    [new TypeError("Failed to fetch"), "Failed to fetch"],
    ["Is a directory (os error 21)", "Is a directory (os error 21)"],
    [{ message: "Read-only file system (os error 30)" }, "Read-only file system (os error 30)"],
  ])("shows the back end's own text of %s", (error, text) => {
    expect(saveErrorText(error)).toBe(text);
  });
});
