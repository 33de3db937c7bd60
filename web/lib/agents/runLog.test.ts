import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { writeTolerant } from "@/lib/client";

import { hubRunLog } from "./contribute";
import { addTask, readTasks } from "./tasks";
import {
  RUN_LOG_CAP_BYTES,
  RUN_LOG_SETTINGS_KEY,
  applyBudget,
  deleteRunsOlderThanDays,
  finishRun,
  keepNewestRuns,
  normalizeRunLogSettings,
  readRuns,
  recordRun,
  runCountLabel,
  runLogBudgetBytes,
  runLogKey,
  runLogSizeBytes,
  runResultTarget,
  startRun,
  storedBytes,
  type AiRun,
} from "./runLog";

const ROOT = "/home/u/Notes";
const NOW = Date.parse("2026-03-01T12:00:00Z");

/**
 * Local storage as the desktop web view keeps it: 5 MiB per origin for keys and values together,
 * a text with any character beyond Latin-1 charged two bytes a character.
 */
class WebViewStorage implements Storage {
  private map = new Map<string, string>();
  constructor(private quota = 5 * 1_048_576) {}
  get length() {
    return this.map.size;
  }
  private used(except?: string) {
    let n = 0;
    for (const [k, v] of this.map) if (k !== except) n += storedBytes(k) + storedBytes(v);
    return n;
  }
  clear() {
    this.map.clear();
  }
  getItem(key: string) {
    return this.map.get(key) ?? null;
  }
  key(i: number) {
    return [...this.map.keys()][i] ?? null;
  }
  removeItem(key: string) {
    this.map.delete(key);
  }
  setItem(key: string, value: string) {
    if (this.used(key) + storedBytes(key) + storedBytes(value) > this.quota) throw new DOMException("full", "QuotaExceededError");
    this.map.set(key, String(value));
  }
}

const run = (id: string, over: Partial<AiRun> = {}): AiRun => ({
  id,
  at: "2026-03-01T11:00:00.000Z",
  kind: "other",
  status: "ok",
  title: id,
  ...over,
});

beforeEach(() => {
  localStorage.clear();
  vi.useFakeTimers({ now: NOW });
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("run-log budget", () => {
  it("keeps a 200,000-character run alone at 0.1 MB, and a lone run whatever its size", () => {
    localStorage.setItem(RUN_LOG_SETTINGS_KEY, JSON.stringify({ maxSizeMb: 0.1 }));
    recordRun(ROOT, { kind: "other", title: "small" });
    recordRun(ROOT, { kind: "other", title: "big", content: "x".repeat(200_000) });
    expect(readRuns(ROOT).map((r) => r.title)).toEqual(["big"]);
    expect(applyBudget([run("a", { content: "y".repeat(500_000) })], 10)).toHaveLength(1);
  });

  it("counts Korean text at two bytes a character", () => {
    const latin = Array.from({ length: 100 }, (_, i) => run(`r${i}`, { title: "a".repeat(1000) }));
    const korean = Array.from({ length: 100 }, (_, i) => run(`r${i}`, { title: "가".repeat(1000) }));
    expect(applyBudget(latin, 100_000).length).toBeGreaterThan(90);
    expect(applyBudget(korean, 100_000).length).toBeLessThan(50);
  });

  it.each([
    [{ maxSizeMb: 5 }, { maxSizeMb: 5 }, RUN_LOG_CAP_BYTES],
    [{ maxSizeMb: 1.26 }, { maxSizeMb: 1.3 }, 1.3 * 1_048_576],
    [{ maxSizeMb: 0 }, { maxSizeMb: 0.1 }, 0.1 * 1_048_576],
    [{ maxSizeMb: 80 }, { maxSizeMb: 50 }, RUN_LOG_CAP_BYTES],
    [{ maxSizeMb: "2" }, { maxSizeMb: 2 }, RUN_LOG_CAP_BYTES],
    [null, { maxSizeMb: 2 }, RUN_LOG_CAP_BYTES],
  ])("settings %j read as %j, a budget of %d bytes", (stored, settings, budget) => {
    expect(normalizeRunLogSettings(stored)).toEqual(settings);
    expect(runLogBudgetBytes(normalizeRunLogSettings(stored))).toBe(budget);
  });

  it("a full run log with Korean titles leaves the other stores room in the web view's storage", () => {
    const storage = new WebViewStorage();
    vi.stubGlobal("localStorage", storage);
    storage.setItem(RUN_LOG_SETTINGS_KEY, JSON.stringify({ maxSizeMb: 5 }));
    const detail = "워크스페이스의 문서를 분석했습니다. ".repeat(40);
    const older = Array.from({ length: 2500 }, (_, i) => run(`old${i}`, { kind: "ontology", title: `온톨로지 추출 ${i}`, detail }));
    storage.setItem(runLogKey(ROOT), JSON.stringify({ runs: older }));
    recordRun(ROOT, { kind: "ontology", title: "온톨로지 추출", detail });
    expect(runLogSizeBytes(ROOT)).toBeLessThanOrEqual(RUN_LOG_CAP_BYTES);
    expect(runLogSizeBytes(ROOT)).toBeGreaterThan(RUN_LOG_CAP_BYTES - 10_000);
    const kept = readRuns(ROOT).length;
    expect(kept).toBeLessThan(2000);
    // the other stores still write, without the pressure trim cutting the run log
    const big = JSON.stringify(Array.from({ length: 1300 }, (_, i) => ({ id: `t${i}`, title: "태스크 ".repeat(200) })));
    expect(storedBytes(big)).toBeGreaterThan(2_000_000);
    expect(writeTolerant("orvane:workspace-team:/x", big, storage)).toBe(true);
    expect(addTask(ROOT, { title: "다음 작업" })).not.toBeNull();
    expect(readTasks(ROOT)).toHaveLength(1);
    expect(readRuns(ROOT)).toHaveLength(kept);
  });
});

describe("run-log operations", () => {
  it("starts and finishes a run with its duration; an unreadable start gets none", () => {
    const id = startRun(ROOT, { kind: "ontology", title: "추출" }, new Date(NOW - 2500));
    expect(readRuns(ROOT)[0]).toMatchObject({ id, status: "running" });
    finishRun(ROOT, id, { status: "ok", counts: { objects: 3, bad: NaN } });
    expect(readRuns(ROOT)[0]).toMatchObject({ status: "ok", durationMs: 2500, counts: { objects: 3 } });

    const odd = recordRun(ROOT, { kind: "other", title: "odd", at: "not a time", status: "running" });
    finishRun(ROOT, odd, { status: "error", error: "boom" });
    expect(readRuns(ROOT)[0]).toMatchObject({ id: odd, status: "error", error: "boom" });
    expect(readRuns(ROOT)[0].durationMs).toBeUndefined();
  });

  it("re-reads a log another window wrote since, and keeps appends of both", () => {
    recordRun(ROOT, { kind: "chat", title: "mine" });
    const other = { runs: [run("theirs", { title: "theirs" }), ...readRuns(ROOT)] };
    localStorage.setItem(runLogKey(ROOT), JSON.stringify(other));
    recordRun(ROOT, { kind: "chat", title: "again" });
    expect(readRuns(ROOT).map((r) => r.title)).toEqual(["again", "theirs", "mine"]);
    expect(JSON.parse(localStorage.getItem(runLogKey(ROOT))!).runs.map((r: AiRun) => r.title)).toEqual(["again", "theirs", "mine"]);
  });

  it("reads an unknown status as ok and drops runs of unknown kinds", () => {
    localStorage.setItem(runLogKey(ROOT), JSON.stringify({ runs: [run("a", { status: "weird" as never }), { id: "b", kind: "nope" }, run("a")] }));
    expect(readRuns(ROOT).map((r) => [r.id, r.status])).toEqual([["a", "ok"]]);
  });

  it("deletes by age: 0 days changes nothing, unreadable starts stay", () => {
    localStorage.setItem(
      runLogKey(ROOT),
      JSON.stringify({ runs: [run("new", { at: "2026-03-01T00:00:00Z" }), run("old", { at: "2026-02-01T00:00:00Z" }), run("odd", { at: "?" })] }),
    );
    expect(deleteRunsOlderThanDays(ROOT, 0)).toBe(false);
    expect(readRuns(ROOT)).toHaveLength(3);
    expect(deleteRunsOlderThanDays(ROOT, 7)).toBe(true);
    expect(readRuns(ROOT).map((r) => r.id)).toEqual(["new", "odd"]);
    expect(keepNewestRuns(ROOT, 1)).toBe(true);
    expect(readRuns(ROOT).map((r) => r.id)).toEqual(["new"]);
  });

  it("is the AI face's run log: one entry per run, finished once", () => {
    const finish = hubRunLog(ROOT, { kind: "ontology", trigger: "user", engine: "llm", title: "온톨로지 추출", detail: "" });
    finish({ status: "ok", counts: { objects: 2 }, resultSurface: "ontology" });
    finish({ status: "error" });
    const runs = readRuns(ROOT);
    expect(runs).toHaveLength(1);
    expect(runs[0]).toMatchObject({
      kind: "ontology",
      status: "ok",
      trigger: "user",
      engine: "llm",
      resultSurface: "ontology",
      counts: { objects: 2 },
    });
    hubRunLog(ROOT, { kind: "unheard-of", trigger: "user", engine: "llm", title: "x", detail: "" })({ status: "skip" });
    expect(readRuns(ROOT)[0].kind).toBe("other");
  });
});

describe("what a run shows", () => {
  it.each([
    ["a surface view", { resultSurface: "inbox" }, { type: "view", view: "inbox" }],
    ["goal with a goal", { resultSurface: "goal", goalId: "g", href: "a.md" }, { type: "goal", goalId: "g" }],
    ["goal without one falls to the link", { resultSurface: "goal", href: "out/a.md" }, { type: "doc", path: "out/a.md", label: "a.md" }],
    ["content without text falls to the link", { resultSurface: "content", href: "https://x.test" }, { type: "url", url: "https://x.test" }],
    ["no surface: a web link", { href: "https://x.test/p" }, { type: "url", url: "https://x.test/p" }],
    ["no surface: a document with its label", { href: "n/b.md", hrefLabel: "B" }, { type: "doc", path: "n/b.md", label: "B" }],
    ["no surface, no link: the goal", { goalId: "g", content: "c" }, { type: "goal", goalId: "g" }],
    ["no surface, no link, no goal: the content", { content: "c" }, { type: "content", content: "c" }],
    ["nothing", {}, null],
  ])("result target: %s", (_n, over, want) => {
    expect(runResultTarget(run("r", over as Partial<AiRun>))).toEqual(want);
  });

  it.each([
    [{ done: 2, total: 5 }, "완료 2"],
    [{ docs: 4, suggestions: 3 }, "제안 3"],
    [{ recommendations: 0, objects: 7 }, "객체 7"],
    [{ total: 5 }, ""],
    [undefined, ""],
  ])("count label of %j is %j", (counts, label) => {
    expect(runCountLabel({ counts })).toBe(label);
  });
});
