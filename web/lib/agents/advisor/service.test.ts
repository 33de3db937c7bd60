// The advisor's service: its switch read from the workspace settings and followed through their
// change event, the provided run, and the contact list's changes in the window's query client.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { createQueryClient, dispatchStoreChange } from "@/lib/client";
import { recordPendingChange, type PendingChange } from "@/lib/workspace";

import { advisorLists, onContactListChanged, provideAdvisorRun, startChangeAdvisor } from "./service";

const ROOT = "/ws/Errands";
const settings = (v: Record<string, unknown>) => localStorage.setItem(`orvane:workspace-settings:${ROOT}`, JSON.stringify(v));

beforeEach(() => {
  localStorage.clear();
  vi.useFakeTimers({ now: 5_000_000 });
});
afterEach(() => vi.useRealTimers());

describe("the advisor's service", () => {
  it("runs the provided run only while switched on, following the settings' change", async () => {
    const runs: PendingChange[][] = [];
    settings({ changeAdvisorEnabled: false });
    const stop = startChangeAdvisor(ROOT, { desktop: false });
    recordPendingChange(ROOT, { kind: "note", root: ROOT, relPath: "a.md", title: "a" });
    const off = provideAdvisorRun(async (changes) => void runs.push(changes));
    await vi.advanceTimersByTimeAsync(100_000);
    expect(runs).toEqual([]);
    settings({});
    dispatchStoreChange("orvane:settings-changed", ROOT);
    await vi.advanceTimersByTimeAsync(45_000);
    expect(runs.map((r) => r.map((c) => c.relPath))).toEqual([["a.md"]]);
    off();
    stop();
  });

  it("the linked lists: the groups, else the list name, else the folder's name", () => {
    expect(advisorLists(ROOT)).toEqual(["Errands"]);
    settings({ todoListName: "Home" });
    expect(advisorLists(ROOT)).toEqual(["Home"]);
    settings({ todoListName: "Home", todoGroups: ["A", " B ", "A"] });
    expect(advisorLists(ROOT)).toEqual(["A", "B"]);
  });

  it("hears the contact list refreshed or marked stale, not a contact's detail", async () => {
    vi.useRealTimers();
    const client = createQueryClient();
    let heard = 0;
    const off = onContactListChanged(client, () => (heard += 1));
    client.setQueryData(["contacts", "detail", "c1"], { id: "c1" });
    await client.invalidateQueries({ queryKey: ["contacts", "detail", "c1"] });
    expect(heard).toBe(0);
    client.setQueryData(["contacts"], []);
    await client.invalidateQueries({ queryKey: ["contacts"] });
    expect(heard).toBe(2);
    off();
  });
});
