import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { installFakeShell } from "@/lib/client/testing";
import { createFakeWorkspace } from "@/lib/workspace/sync/testing";

const fake = vi.hoisted(() => ({ ws: null as unknown as ReturnType<typeof createFakeWorkspace> }));
vi.mock("@/lib/workspace/api", async (original) => ({ ...(await original<object>()), getWorkspaceApi: (root: string) => fake.ws.api(root) }));

import { encodeEnvelope } from "@/lib/workspace";

import {
  MEMORY_FILE,
  coerceMemory,
  consolidateMemory,
  decayMemory,
  emptyMemory,
  forgetMemory,
  masterMemoryText,
  memoryPromptText,
  memorySignature,
  memoryStampKey,
  memoryStats,
  mergeMemory,
  readMemory,
  recallMemory,
  reinforceMemory,
  rememberDrafts,
  rememberUserRequest,
  startMemorySync,
  writeMemory,
  type MasterMemory,
  type MemoryItem,
} from "./memory";

const ROOT = "/home/u/Notes";
const NOW = Date.parse("2026-03-01T12:00:00Z");
const DAY = 86_400_000;
const at = (t: number) => new Date(t).toISOString();

const item = (over: Partial<MemoryItem> & Pick<MemoryItem, "kind" | "text">): MemoryItem => ({
  id: `${over.kind}:${over.text.toLowerCase()}`,
  scope: "short",
  salience: 50,
  createdAt: at(NOW),
  lastSeenAt: at(NOW),
  reinforced: 1,
  ...over,
});
const memory = (shortTerm: MemoryItem[], longTerm: MemoryItem[] = []): MasterMemory => ({ shortTerm, longTerm });

beforeEach(() => localStorage.clear());

describe("memory arithmetic", () => {
  it("halves a long fact over 30 days, keeping when it was last seen", () => {
    const fact = item({ kind: "fact", text: "Launch is in May", scope: "long", salience: 64, lastSeenAt: at(NOW - 30 * DAY), createdAt: at(NOW - 40 * DAY) });
    const next = decayMemory(memory([], [fact]), NOW);
    expect(next.longTerm[0].salience).toBeCloseTo(32, 6);
    expect(next.longTerm[0].lastSeenAt).toBe(at(NOW - 30 * DAY));
    expect(next.longTerm[0].decayedAt).toBe(at(NOW));
    // a second decay at the same moment changes nothing; an hour later it decays from its own stamp
    expect(decayMemory(next, NOW).longTerm[0].salience).toBeCloseTo(32, 6);
    const later = decayMemory(next, NOW + 3_600_000).longTerm[0].salience;
    expect(later).toBeCloseTo(32 * Math.pow(0.5, 3_600_000 / 2_592_000_000), 6);
  });

  it("drops expired and faded items, and keeps 40 short items by ranking", () => {
    const many = Array.from({ length: 45 }, (_, i) => item({ kind: "observation", text: `seen ${i}`, salience: 10 + i }));
    const next = decayMemory(
      memory(
        [...many, item({ kind: "observation", text: "gone", expiresAt: at(NOW - 1) }), item({ kind: "observation", text: "at now", expiresAt: at(NOW) })],
        [item({ kind: "fact", text: "faint", scope: "long", salience: 7.9 })],
      ),
      NOW,
    );
    expect(next.shortTerm).toHaveLength(40);
    expect(next.shortTerm[0].text).toBe("seen 44");
    expect(next.shortTerm.some((i) => i.text === "gone" || i.text === "at now")).toBe(false);
    expect(next.longTerm).toEqual([]);
  });

  it("reinforces 70 to 84 and consolidates it into a long insight; white space and case reach the same item", () => {
    const seen = item({ kind: "observation", text: "Budget review slips", id: "observation:budget review slips", salience: 70 });
    const reinforced = reinforceMemory(memory([seen]), [{ kind: "observation", text: "  budget   REVIEW\tslips " }], NOW);
    expect(reinforced.shortTerm).toHaveLength(1);
    expect(reinforced.shortTerm[0]).toMatchObject({ salience: 84, reinforced: 2, lastSeenAt: at(NOW) });
    expect(reinforced.lastCycleAt).toBe(at(NOW));
    const consolidated = consolidateMemory(reinforced, NOW);
    expect(consolidated.shortTerm).toEqual([]);
    expect(consolidated.longTerm[0]).toMatchObject({ id: "insight:budget review slips", kind: "insight", scope: "long", salience: 84 });
    expect(consolidated.lastConsolidatedAt).toBe(at(NOW));
  });

  it("joins a consolidated item with the long item of its id: higher salience, counts added, earlier creation", () => {
    const short = item({ kind: "observation", text: "x y", id: "observation:x y", salience: 40, reinforced: 3, createdAt: at(NOW - DAY) });
    const long = item({ kind: "insight", text: "x y", id: "insight:x y", scope: "long", salience: 70, reinforced: 2, createdAt: at(NOW - 2 * DAY) });
    const next = consolidateMemory(memory([short], [long]), NOW);
    expect(next.longTerm).toHaveLength(1);
    expect(next.longTerm[0]).toMatchObject({ salience: 70, reinforced: 5, createdAt: at(NOW - 2 * DAY) });
  });

  it("merges a decayed copy with an older undecayed one without undoing the decay, in either order", () => {
    const original = item({ kind: "fact", text: "Office moves", scope: "long", salience: 64, lastSeenAt: at(NOW - 30 * DAY), createdAt: at(NOW - 30 * DAY) });
    const decayed = decayMemory(memory([], [original]), NOW);
    const undecayed = memory([], [original]);
    for (const merged of [mergeMemory(decayed, undecayed), mergeMemory(undecayed, decayed)]) {
      expect(merged.longTerm).toHaveLength(1);
      expect(merged.longTerm[0].salience).toBeCloseTo(32, 6);
      expect(merged.longTerm[0].lastSeenAt).toBe(at(NOW - 30 * DAY));
    }
    // a copy seen again since wins with its fresh salience
    const seenAgain = reinforceMemory(undecayed, [{ kind: "fact", text: "office moves" }], NOW);
    expect(mergeMemory(decayed, seenAgain).longTerm[0]).toMatchObject({ reinforced: 2, lastSeenAt: at(NOW) });
  });

  it("recalls by decayed salience, keywords, scope and kind, ties by id", () => {
    const m = memory(
      [item({ kind: "observation", text: "Rocket fuel order", salience: 30 }), item({ kind: "observation", text: "b same", salience: 20 }), item({ kind: "observation", text: "a same", salience: 20 })],
      [item({ kind: "commitment", text: "Call Kim", scope: "long", salience: 20 })],
    );
    const ids = recallMemory(m, { now: NOW, keywords: ["rocket", "x", "FUEL"] }).map((i) => i.text);
    // rocket: 30 + 18; commitment: 20 + 6 + 8; then the two ties by id
    expect(ids).toEqual(["Rocket fuel order", "Call Kim", "a same", "b same"]);
    expect(recallMemory(m, { now: NOW, limit: 1 })).toHaveLength(1);
  });
});

describe("memory codec and text", () => {
  it("repairs a stored copy: invalid items dropped, scope from the list, ids filled, repeats dropped", () => {
    const m = coerceMemory(
      {
        shortTerm: [
          { kind: "observation", text: "  Seen   Once ", salience: 500, scope: "long" },
          { kind: "rumour", text: "x" },
          { kind: "fact", text: "  " },
          { kind: "fact", text: "dup", id: "fact:dup" },
        ],
        longTerm: [{ kind: "fact", text: "dup", id: "fact:dup", tags: [" a ", "A", "b", 3], reinforced: 0, lastSeenAt: at(NOW) }],
      },
      NOW,
    );
    expect(m.longTerm).toEqual([
      { id: "fact:dup", scope: "long", kind: "fact", text: "dup", salience: 64, createdAt: at(NOW), lastSeenAt: at(NOW), reinforced: 1, tags: ["a", "b"] },
    ]);
    expect(m.shortTerm).toEqual([expect.objectContaining({ id: "observation:seen once", scope: "short", salience: 100, text: "Seen   Once" })]);
    expect(coerceMemory("garbage")).toEqual(emptyMemory());
  });

  it("renders long then short blocks, the compact selection, and the stats", () => {
    const m = memory([item({ kind: "observation", text: "short one" })], [item({ kind: "fact", text: "long one", scope: "long" })]);
    expect(memoryPromptText(m)).toBe("장기 기억:\n- long one\n\n단기 기억:\n- short one");
    expect(memoryPromptText(memory([item({ kind: "observation", text: "only" })]))).toBe("단기 기억:\n- only");
    expect(memoryPromptText(emptyMemory())).toBe("");
    const thirteen = memory(Array.from({ length: 13 }, (_, i) => item({ kind: "observation", text: `n${i}`, salience: 20 + i })));
    expect(memoryPromptText(thirteen, { compact: true }).split("\n")).toHaveLength(13);
    const stats = memoryStats(m);
    expect(stats).toMatchObject({ shortCount: 1, longCount: 1, total: 2, contextCharacters: 37, estimatedContextTokens: 19 });
    expect(stats.storageBytes).toBe(new TextEncoder().encode(JSON.stringify(m)).length);
    expect(memoryStats(emptyMemory()).estimatedContextTokens).toBe(0);
  });
});

describe("the memory store", () => {
  it.each([
    ["always answer in English", true],
    ["앞으로는 존댓말로 답해줘", true],
    ["Don’t use tables", true],
    ["summarise this note", false],
  ])("remembers the request %j (standing instruction: %s)", (request, standing) => {
    const m = rememberUserRequest(ROOT, request, { scopeLabel: "Workspace", activeRelPath: "a.md" }, NOW)!;
    expect(m.shortTerm).toEqual([
      expect.objectContaining({ kind: "observation", text: `사용자 요청: ${request}`, salience: 48, sourceKind: "user", tags: ["Workspace", "a.md"] }),
    ]);
    expect(m.longTerm).toEqual(standing ? [expect.objectContaining({ kind: "preference", text: `사용자 선호/지시: ${request}`, salience: 72 })] : []);
    expect(readMemory(ROOT, NOW)).toEqual(m);
  });

  it("gives prompts the stored memory only when memory is on, compact when asked", () => {
    rememberDrafts(ROOT, Array.from({ length: 14 }, (_, i) => ({ kind: "fact" as const, text: `fact ${i}`, salience: 20 + i })), NOW);
    expect(masterMemoryText(ROOT, { masterMemoryEnabled: false })).toBe("");
    expect(masterMemoryText(ROOT, {}).split("\n")).toHaveLength(15);
    const compact = masterMemoryText(ROOT, { masterMemoryCompactContext: true }, { keywords: ["fact 0"], now: NOW }).split("\n");
    expect(compact).toHaveLength(13);
    // the keyword lifts "fact 0" (20 + 9) over "fact 1" (21), which falls out of the 12
    expect(compact).toContain("- fact 0");
    expect(compact).not.toContain("- fact 1");
  });

  it("cuts a long request to 800 characters and forgets by id", () => {
    const m = rememberUserRequest(ROOT, `a\n\n${"b".repeat(900)}`, {}, NOW)!;
    expect(m.shortTerm[0].text).toBe(`사용자 요청: a ${"b".repeat(798)}`);
    expect(forgetMemory(ROOT, m.shortTerm[0].id)).toBe(true);
    expect(forgetMemory(ROOT, m.shortTerm[0].id)).toBe(false);
    expect(readMemory(ROOT).shortTerm).toEqual([]);
  });

  it("drops a draft whose expiry has passed at the next decay", () => {
    rememberDrafts(ROOT, [{ kind: "observation", text: "오늘 일정: standup", expiresAt: at(NOW + DAY) }], NOW);
    expect(readMemory(ROOT).shortTerm).toHaveLength(1);
    rememberDrafts(ROOT, [], NOW + DAY + 1);
    expect(readMemory(ROOT).shortTerm).toEqual([]);
  });
});

describe("memory file sync", () => {
  const flush = async () => {
    for (let i = 0; i < 10; i++) await Promise.resolve();
  };
  const stops: Array<() => void> = [];
  beforeEach(() => {
    fake.ws = createFakeWorkspace();
    installFakeShell();
    vi.useFakeTimers({ now: NOW });
  });
  afterEach(() => {
    stops.splice(0).forEach((s) => s());
    vi.useRealTimers();
  });
  const start = () => {
    const sync = startMemorySync(ROOT);
    stops.push(sync.stop);
    return sync;
  };
  const writes = () => fake.ws.writes.filter((w) => w.relPath === MEMORY_FILE);

  it("merges a newer file and pushes back only when the merged signature differs", async () => {
    const theirs = memory([], [item({ kind: "fact", text: "theirs", scope: "long", salience: 60 })]);
    fake.ws.put(ROOT, MEMORY_FILE, encodeEnvelope(NOW - 1000, theirs, "desktop", "memory"));
    start();
    await flush();
    expect(readMemory(ROOT).longTerm.map((i) => i.text)).toEqual(["theirs"]);
    expect(writes()).toHaveLength(0);
    expect(localStorage.getItem(memoryStampKey(ROOT))).toBe(String(NOW - 1000));

    // a local change is pushed 1.5 s after the last change event, as {version, updatedAt, device, memory}
    rememberDrafts(ROOT, [{ kind: "fact", text: "mine" }], NOW);
    await vi.advanceTimersByTimeAsync(1_400);
    expect(writes()).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(200);
    expect(writes()).toHaveLength(1);
    const pushed = JSON.parse(writes()[0].text);
    expect(pushed).toMatchObject({ version: 1, device: expect.any(String) });
    expect(pushed.memory.longTerm.map((i: MemoryItem) => i.text).sort()).toEqual(["mine", "theirs"]);

    // a change event whose memory already matches the file writes nothing
    expect(writeMemory(ROOT, readMemory(ROOT))).toBe(true);
    await vi.advanceTimersByTimeAsync(2_000);
    expect(writes()).toHaveLength(1);
    expect(memorySignature(readMemory(ROOT))).toBe(memorySignature(coerceMemory(pushed.memory)));
  });

  it("pushes the merge when the local copy adds to the file, and ignores a file no newer than the stamp", async () => {
    rememberDrafts(ROOT, [{ kind: "fact", text: "local" }], NOW - 5000);
    fake.ws.put(ROOT, MEMORY_FILE, encodeEnvelope(NOW - 1000, memory([], [item({ kind: "fact", text: "file", scope: "long" })]), "desktop", "memory"));
    start();
    await flush();
    expect(writes()).toHaveLength(1);
    stops.splice(0).forEach((s) => s());
    fake.ws.put(ROOT, MEMORY_FILE, encodeEnvelope(NOW - 2000, memory([], [item({ kind: "fact", text: "stale", scope: "long" })]), "desktop", "memory"));
    start();
    await flush();
    expect(readMemory(ROOT).longTerm.map((i) => i.text).sort()).toEqual(["file", "local"]);
  });
});
