import { afterEach, describe, expect, it, vi } from "vitest";

import { startTerminalSessionRefresh } from "./sessionRefresh";

afterEach(() => vi.useRealTimers());

describe("terminal session refresh", () => {
  it("lists again after 1 s while an agent CLI is active, else after 10 s, and 10 s after a failure", async () => {
    vi.useFakeTimers();
    const answers: Array<unknown> = [
      [{ id: "a", pid: 7, agent: "claude", active: true, resumeSessionId: null }],
      // an active flag without an agent is no agent at work
      [{ id: "a", pid: 7, agent: null, active: true, resumeSessionId: null }],
      new Error("down"),
      [],
    ];
    const list = vi.fn(async () => {
      const a = answers.shift();
      if (a instanceof Error) throw a;
      return a;
    });
    const seen: unknown[] = [];
    const stop = startTerminalSessionRefresh((s) => seen.push(s), list);
    await vi.advanceTimersByTimeAsync(0);
    expect(list).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1_000);
    expect(list).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(9_999);
    expect(list).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(1);
    expect(list).toHaveBeenCalledTimes(3); // fails
    await vi.advanceTimersByTimeAsync(10_000);
    expect(list).toHaveBeenCalledTimes(4);
    expect(seen).toHaveLength(3);
    stop();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(list).toHaveBeenCalledTimes(4);
  });
});
