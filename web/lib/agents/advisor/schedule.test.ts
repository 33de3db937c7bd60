// The advisor's scheduler over the real pending lists (note saves through the workspace's save):
// the wait after a change, the gap after a run, one run at a time, repeats across folders dropped,
// no run taken without a provided run, and the test-only delay override.
import { QueryClient } from "@tanstack/react-query";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { readPendingChanges, recordPendingChange, saveNote, type PendingChange } from "@/lib/workspace";
import { fake } from "@/lib/workspace/data/testing";

import { ADVISOR_DELAYS_KEY, advisorDelays, collectPending, startAdvisorSchedule, type AdvisorSchedule } from "./schedule";

vi.mock("@/lib/workspace/api", async () => (await import("@/lib/workspace/data/testing")).fakeApiModule());

const A = "/ws/a";
const B = "/ws/b";
const S = 1_000;

let schedule: AdvisorSchedule | null = null;
let enabled = true;
let roots = [A, B];

beforeEach(() => {
  localStorage.clear();
  enabled = true;
  roots = [A, B];
  vi.useFakeTimers({ now: 1_000_000 });
});
afterEach(() => {
  schedule?.stop();
  schedule = null;
  vi.useRealTimers();
});

/** A scheduler whose runs are recorded; `hold` keeps each run going until released. */
function start(opts: { hold?: boolean; provided?: boolean } = {}) {
  const runs: Array<{ at: number; changes: PendingChange[] }> = [];
  const releases: Array<() => void> = [];
  schedule = startAdvisorSchedule({
    roots: () => roots,
    enabled: () => enabled,
    run: () =>
      opts.provided === false
        ? null
        : (changes) => {
            runs.push({ at: Date.now(), changes });
            return opts.hold ? new Promise<void>((r) => releases.push(r)) : Promise.resolve();
          },
  });
  return { runs, releases };
}

const note = (title: string, body: string) => ({ relPath: `${title}.md`, meta: fake.meta(title), markdownBody: body, blocks: null });
const after = async (ms: number) => vi.advanceTimersByTimeAsync(ms);

describe("the advisor's scheduler", () => {
  it("a note saved three times within five minutes gives one pending item and one run 45 s after the first save", async () => {
    const qc = new QueryClient();
    const t0 = Date.now();
    const { runs } = start();
    await saveNote(qc, A, note("plan", "one"));
    await after(20 * S);
    await saveNote(qc, A, note("plan", "two"));
    await after(10 * S);
    await saveNote(qc, A, note("plan", "three"));
    expect(readPendingChanges(A)).toHaveLength(1);
    await after(14 * S);
    expect(runs).toHaveLength(0);
    await after(1 * S);
    expect(runs.map((r) => [r.at - t0, r.changes])).toEqual([[45 * S, [{ kind: "note", op: "update", root: A, relPath: "plan.md", title: "plan" }]]]);
    // taken: the lists are cleared and nothing more runs in the five minutes
    expect(readPendingChanges(A)).toEqual([]);
    await after(300 * S);
    expect(runs).toHaveLength(1);
  });

  it("a change soon after a run waits until 300 s after it; one long after waits 45 s", async () => {
    const { runs } = start();
    const t0 = Date.now();
    recordPendingChange(A, { kind: "note", root: A, relPath: "a.md", title: "a" });
    await after(45 * S);
    expect(runs).toHaveLength(1);
    await after(15 * S); // 60 s after the run
    recordPendingChange(A, { kind: "note", root: A, relPath: "a.md", title: "a" }); // the same note again is a change of its own
    await after(284 * S);
    expect(runs).toHaveLength(1);
    await after(1 * S);
    expect(runs.map((r) => r.at - t0)).toEqual([45 * S, 345 * S]);
    await after(600 * S);
    recordPendingChange(A, { kind: "mindmap", root: A, relPath: "m.xmind", title: "m.xmind", sheetId: "s1" });
    await after(45 * S);
    expect(runs.map((r) => r.at - t0)).toEqual([45 * S, 345 * S, 990 * S]);
  });

  it("a later change of the lists starts the wait again; an identical recording does not", async () => {
    const { runs } = start();
    const t0 = Date.now();
    recordPendingChange(A, { kind: "note", root: A, relPath: "a.md", title: "a" });
    await after(30 * S);
    recordPendingChange(A, { kind: "note", root: A, relPath: "a.md", title: "a" });
    await after(15 * S);
    expect(runs.map((r) => r.at - t0)).toEqual([45 * S]);
    recordPendingChange(A, { kind: "note", root: A, relPath: "b.md", title: "b" });
    // due 300 s after the run (at 345 s); another change at 310 s waits its 45 s
    await after(265 * S);
    recordPendingChange(A, { kind: "note", root: A, relPath: "c.md", title: "c" });
    await after(44 * S);
    expect(runs).toHaveLength(1);
    await after(1 * S);
    expect(runs.map((r) => r.at - t0)).toEqual([45 * S, 355 * S]);
    expect(runs[1].changes.map((c) => c.relPath)).toEqual(["c.md", "b.md"]);
  });

  it("runs one at a time: changes during a run wait for its end and then for the gap", async () => {
    const { runs, releases } = start({ hold: true });
    const t0 = Date.now();
    recordPendingChange(A, { kind: "note", root: A, relPath: "a.md", title: "a" });
    await after(45 * S);
    recordPendingChange(B, { kind: "note", root: B, relPath: "b.md", title: "b" });
    await after(600 * S); // the first run still going
    expect(runs).toHaveLength(1);
    expect(schedule!.running()).toBe(true);
    expect(readPendingChanges(B)).toHaveLength(1);
    releases[0]();
    await after(45 * S - 1); // 645 s after the first run started: the gap is over, the least wait counts
    expect(runs).toHaveLength(1);
    await after(1);
    expect(runs.map((r) => [r.at - t0, r.changes.map((c) => c.relPath)])).toEqual([
      [45 * S, ["a.md"]],
      [690 * S, ["b.md"]],
    ]);
  });

  it("takes every folder's items at once, an item repeated across lists (same root and key) once", async () => {
    const { runs } = start();
    recordPendingChange(A, { kind: "note", root: A, relPath: "x.md", title: "x" });
    recordPendingChange(A, { kind: "mindmap", root: B, relPath: "m.xmind", title: "m.xmind", sheetId: "s1" });
    recordPendingChange(B, { kind: "mindmap", root: B, relPath: "m.xmind", title: "m.xmind", sheetId: "s1" });
    recordPendingChange(B, { kind: "mindmap", root: B, relPath: "m.xmind", title: "m.xmind", sheetId: "s2" });
    recordPendingChange(B, { kind: "note", root: B, relPath: "x.md", title: "x" });
    recordPendingChange(B, { kind: "reminder", root: A, id: "r1", title: "Call" });
    recordPendingChange(A, { kind: "reminder", op: "delete", root: A, id: "r1", title: "Call" });
    // the reminder's deletion (newest) wins over its update listed in the other folder
    expect(collectPending([A, B, A]).map((c) => `${c.root}|${c.kind}|${c.relPath ?? c.id}|${c.sheetId ?? ""}|${c.op}`)).toEqual([
      "/ws/a|reminder|r1||delete",
      "/ws/b|mindmap|m.xmind|s1|update",
      "/ws/a|note|x.md||update",
      "/ws/b|note|x.md||update",
      "/ws/b|mindmap|m.xmind|s2|update",
    ]);
    await after(45 * S);
    expect(runs).toHaveLength(1);
    expect(runs[0].changes).toHaveLength(5);
    expect([readPendingChanges(A), readPendingChanges(B)]).toEqual([[], []]);
  });

  it("takes nothing while switched off or without a provided run, and catches up once switched on", async () => {
    const none = start({ provided: false });
    recordPendingChange(A, { kind: "note", root: A, relPath: "a.md", title: "a" });
    await after(400 * S);
    expect(none.runs).toHaveLength(0);
    expect(readPendingChanges(A)).toHaveLength(1);
    schedule!.stop();

    enabled = false;
    const { runs } = start();
    await after(400 * S);
    expect(runs).toHaveLength(0);
    enabled = true;
    schedule!.check();
    await after(45 * S);
    expect(runs).toHaveLength(1);
    expect(readPendingChanges(A)).toEqual([]);
  });

  it("reads the delay override only when it is present, each at least a second", () => {
    expect(advisorDelays()).toEqual({ minWaitMs: 45_000, gapMs: 300_000 });
    localStorage.setItem(ADVISOR_DELAYS_KEY, JSON.stringify({ minWaitMs: 2_000, gapMs: 10 }));
    expect(advisorDelays()).toEqual({ minWaitMs: 2_000, gapMs: 1_000 });
    localStorage.setItem(ADVISOR_DELAYS_KEY, "{broken");
    expect(advisorDelays()).toEqual({ minWaitMs: 45_000, gapMs: 300_000 });
  });
});
