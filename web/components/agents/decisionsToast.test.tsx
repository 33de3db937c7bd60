import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { addDecisions } from "@/lib/agents";
import { clearToasts, currentToasts, resetViewMemory } from "@/lib/workspace";

import { reactRoot } from "@/components/testing";
import { AgentHubHost } from "./AgentHubHost";
import { closeHub, followRoot, hubState, resetHubState } from "./hubState";

const ROOT = "/home/u/Notes";
const view = reactRoot();

beforeEach(() => {
  localStorage.clear();
  resetHubState();
  resetViewMemory();
  followRoot(ROOT);
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
});
afterEach(() => {
  clearToasts();
  vi.useRealTimers();
});

describe("the decisions toast", () => {
  it("tells of questions added while the hub is closed for 12 s and opens the Log; none for those already there", async () => {
    addDecisions(ROOT, [{ question: "Already waiting?" }]);
    await view.render(<AgentHubHost root={ROOT} isDesktop={false} />);
    expect(currentToasts()).toEqual([]);
    act(() => void addDecisions(ROOT, [{ question: "Which day?" }]));
    const [toast] = currentToasts();
    expect(toast).toMatchObject({ kind: "open", title: "2 thing(s) to confirm", sub: "The master agent is waiting on you", durationMs: 12_000 });
    act(() => vi.advanceTimersByTime(11_900));
    expect(currentToasts()).toHaveLength(1);
    act(() => vi.advanceTimersByTime(200));
    expect(currentToasts()).toEqual([]);

    act(() => void addDecisions(ROOT, [{ question: "Which venue?" }]));
    act(() => (currentToasts()[0] as { onOpen(): void }).onOpen());
    expect(hubState()).toMatchObject({ open: true, section: "log" });
    // shown at the Log: its toast goes, and new questions bring none
    expect(currentToasts()).toEqual([]);
    act(() => void addDecisions(ROOT, [{ question: "Which room?" }]));
    expect(currentToasts()).toEqual([]);
    act(() => closeHub());
  });
});
