import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import { agentReferenceSources } from "@/lib/agents";
import { registerReferenceSource } from "@/lib/workspace";

import { EMPTY_RECORDS } from "./gather";
import type { AgentHubData } from "./inputs";
import type { RecordOp, RecordsInputs } from "./recordsPart";
import { agentMirrorChanged, referenceMirrorChanged, type MirrorClient, type ReferenceChange } from "./mirror";
import { createMirrorScheduler } from "./schedule";

function fakeClient(options: { openDelay?: number; failIngest?: boolean } = {}) {
  const calls: string[] = [];
  const sent: unknown[] = [];
  const client = {
    open: vi.fn(async (root: string) => {
      calls.push(`open ${root}`);
      if (options.openDelay) await new Promise((r) => setTimeout(r, options.openDelay));
      return { connected: true, path: null, nodeCount: 0, error: null, recovered: null };
    }),
    ingestAgentGraph: vi.fn(async (root: string, graph: { nodes: object[]; edges: object[] }, reset: boolean) => {
      calls.push(`agents ${root} ${reset}`);
      if (options.failIngest) throw new Error("graph db not open");
      sent.push(graph);
      return { nodes: graph.nodes.length, edges: graph.edges.length };
    }),
    ingestReferenceWorkspace: vi.fn(async (root: string, roots: readonly string[], part: { records: object[]; textLinks: object[] }, reset: boolean, signature: string) => {
      calls.push(`references ${root} [${roots.join()}] ${reset} ${signature}`);
      if (options.failIngest) throw new Error("graph db not open");
      sent.push(part);
      return { resources: 0, references: 0, documents: 0 };
    }),
  };
  return { client: client as unknown as MirrorClient, calls, sent };
}

const hubOf = (goal: string): AgentHubData => ({ team: [], goals: [{ id: goal, title: goal, status: "active" }], tasks: [], activities: [], runs: [] });
const goalsSent = (sent: unknown[]) => sent.map((g) => (g as { nodes: Array<{ id: string }> }).nodes.map((n) => n.id).join());

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("the agent-graph mirror", () => {
  it("keeps the first state unsent, sends a change 1,500 ms after the last one, and nothing while unchanged", async () => {
    const scheduler = createMirrorScheduler();
    const { client, calls, sent } = fakeClient();
    let hub = hubOf("g0");
    const change = (signature: string, enabled = true) => agentMirrorChanged(scheduler, client, { root: "/w", enabled, signature, hub: () => hub });

    change("s0");
    await vi.advanceTimersByTimeAsync(5_000);
    expect(calls).toEqual([]);
    change("s0");
    await vi.advanceTimersByTimeAsync(5_000);
    expect(calls).toEqual([]);

    hub = hubOf("g1");
    change("s1");
    await vi.advanceTimersByTimeAsync(1_000);
    hub = hubOf("g2");
    change("s2"); // a newer change supersedes the wait
    await vi.advanceTimersByTimeAsync(1_499);
    expect(calls).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(calls).toEqual(["open /w", "agents /w true"]);
    expect(goalsSent(sent)).toEqual(["goal:g2"]);
    change("s2");
    await vi.advanceTimersByTimeAsync(5_000);
    expect(calls.length).toBe(2);
    change("s3", false);
    await vi.advanceTimersByTimeAsync(5_000);
    expect(calls.length).toBe(2);
  });

  it("fills the database again once it has been opened, with the hub unchanged", async () => {
    const scheduler = createMirrorScheduler();
    const { client, calls, sent } = fakeClient();
    const change = (signature: string, refill = false) =>
      agentMirrorChanged(scheduler, client, { root: "/w", enabled: true, signature, hub: () => hubOf("g0"), refill });
    change("s0");
    change("s0", true); // the window's opener has opened the database
    await vi.advanceTimersByTimeAsync(1_500);
    expect(calls).toEqual(["open /w", "agents /w true"]);
    expect(goalsSent(sent)).toEqual(["goal:g0"]);
    change("s0");
    await vi.advanceTimersByTimeAsync(5_000);
    expect(calls.length).toBe(2);
  });

  it("a run superseded while the database opens sends nothing; a failure is dropped and the next change retries", async () => {
    const scheduler = createMirrorScheduler();
    const slow = fakeClient({ openDelay: 1_000 });
    const change = (client: MirrorClient, signature: string) => agentMirrorChanged(scheduler, client, { root: "/w", enabled: true, signature, hub: () => hubOf(signature) });
    change(slow.client, "s0");
    change(slow.client, "s1");
    await vi.advanceTimersByTimeAsync(1_700);
    change(slow.client, "s2");
    await vi.advanceTimersByTimeAsync(5_000);
    expect(goalsSent(slow.sent)).toEqual(["goal:s2"]);
    expect(slow.calls.filter((c) => c.startsWith("open")).length).toBe(2);

    const failing = fakeClient({ failIngest: true });
    change(failing.client, "s3");
    await vi.advanceTimersByTimeAsync(1_500);
    expect(failing.calls).toEqual(["open /w", "agents /w true"]);
    expect(scheduler.sent("/w")).toBe("s2");
    change(slow.client, "s3");
    await vi.advanceTimersByTimeAsync(3_000);
    expect(goalsSent(slow.sent)).toEqual(["goal:s2", "goal:s3"]);
  });
});

describe("the reference mirror", () => {
  let unregister: Array<() => void> = [];
  beforeAll(() => void (unregister = agentReferenceSources.map((s) => registerReferenceSource(s))));
  afterAll(() => unregister.forEach((u) => u()));
  const inputs: RecordsInputs = { ...EMPTY_RECORDS, mainRoot: "/w", roots: [{ root: "/w/", files: [] }], reminderScopeComplete: false, goals: [{ id: "g", title: "G", status: "active" }], runs: [{ threadId: "r", goalId: "g", status: "done", attempt: 1, startedAt: 0 }] };

  function setup(gather: ReferenceChange["gather"] = async () => inputs) {
    const scheduler = createMirrorScheduler();
    const fake = fakeClient();
    const onSent = vi.fn();
    const change = (signature: string, over: Partial<ReferenceChange> = {}) =>
      referenceMirrorChanged(scheduler, fake.client, { mainRoot: "/w", enabled: true, roots: 1, ready: true, signature, gather, onSent, ...over });
    return { ...fake, scheduler, onSent, change };
  }

  it("sends the first state once every listing is in, 1,500 ms later, and then only changes", async () => {
    const { calls, sent, onSent, change } = setup();
    change("s0", { ready: false });
    change("s0", { roots: 0 });
    change("s0", { enabled: false });
    await vi.advanceTimersByTimeAsync(5_000);
    expect(calls).toEqual([]);
    change("s1");
    await vi.advanceTimersByTimeAsync(1_499);
    expect(calls).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(calls).toEqual(["open /w", "references /w [/w] true s1"]);
    // the records' part goes, the back end adding the notes of the roots named
    const pointers = (sent[0] as { records: RecordOp[] }).records.flatMap((op) => ("pointer" in op ? [op.pointer] : []));
    expect(pointers.map((p) => [p.kind, "target" in p ? p.target.targetId : ""])).toEqual([["run-goal", "goal:g"]]);
    expect(onSent).toHaveBeenCalledTimes(1);
    change("s1");
    await vi.advanceTimersByTimeAsync(5_000);
    expect(calls.length).toBe(2);
  });

  it("sends the same state again once the database has been opened again, so its dangling list is fresh", async () => {
    const { calls, onSent, change } = setup();
    change("s1");
    await vi.advanceTimersByTimeAsync(1_500);
    change("s1", { refill: true, ready: false }); // opened while a listing is being read again
    change("s1");
    await vi.advanceTimersByTimeAsync(1_500);
    expect(calls).toEqual(["open /w", "references /w [/w] true s1", "open /w", "references /w [/w] true s1"]);
    expect(onSent).toHaveBeenCalledTimes(2);
  });

  it("a run that cannot read its inputs sends nothing and leaves the signature unsent", async () => {
    let materialized = false;
    const { calls, scheduler, change } = setup(async () => {
      if (!materialized) throw new Error("mindmap reference snapshot is not materialized");
      return inputs;
    });
    change("s1");
    await vi.advanceTimersByTimeAsync(2_000);
    expect(calls).toEqual([]);
    expect(scheduler.sent("/w")).toBeUndefined();
    materialized = true;
    change("s1");
    await vi.advanceTimersByTimeAsync(2_000);
    expect(calls).toEqual(["open /w", "references /w [/w] true s1"]);
    expect(scheduler.sent("/w")).toBe("s1");
  });
});
