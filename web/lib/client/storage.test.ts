import { beforeEach, describe, expect, it } from "vitest";

import { jsonStorage, writeTolerant } from "./storage";

/** A Storage with a character budget, like a browser's quota. */
class QuotaStorage implements Storage {
  private map = new Map<string, string>();
  sets = 0;
  constructor(private budget: number) {}
  get length() {
    return this.map.size;
  }
  private used(except?: string) {
    let n = 0;
    for (const [k, v] of this.map) if (k !== except) n += k.length + v.length;
    return n;
  }
  clear() {
    this.map.clear();
  }
  getItem(k: string) {
    return this.map.get(k) ?? null;
  }
  key(i: number) {
    return [...this.map.keys()][i] ?? null;
  }
  removeItem(k: string) {
    this.map.delete(k);
  }
  setItem(k: string, v: string) {
    this.sets++;
    if (this.used(k) + k.length + v.length > this.budget) throw new DOMException("full", "QuotaExceededError");
    this.map.set(k, v);
  }
  seed(k: string, v: string) {
    this.map.set(k, v);
  }
}

const runs = (n: number) => Array.from({ length: n }, (_, i) => ({ id: `r${i}`, text: "x".repeat(20) }));

describe("quota-tolerant write", () => {
  it("writes at once when there is room", () => {
    const s = new QuotaStorage(1000);
    expect(writeTolerant("orvane:a", "1", s)).toBe(true);
    expect(s.getItem("orvane:a")).toBe("1");
  });

  it("answers false without a second attempt when nothing can be freed", () => {
    const s = new QuotaStorage(10);
    s.seed("orvane:other", "y".repeat(5));
    expect(writeTolerant("orvane:a", "x".repeat(20), s)).toBe(false);
    expect(s.sets).toBe(1);
    expect(s.getItem("orvane:other")).toBe("yyyyy");
  });

  it("frees the contacts cache, trims run logs and drops undecodable ones", () => {
    const s = new QuotaStorage(6000);
    const taskLogs = Object.fromEntries(
      Array.from({ length: 8 }, (_, i) => [`t${i}`, i === 7 ? { note: "no start" } : { startedAt: i * 10, pad: "p".repeat(40) }]),
    );
    s.seed("orvane:contacts:list:v1", "c".repeat(1500));
    s.seed("orvane:task-run-logs:/w", JSON.stringify(taskLogs));
    s.seed("orvane:ai-run-log:/w", JSON.stringify({ runs: runs(60), extra: "dropped" }));
    s.seed("orvane:ai-run-log:/broken", "{");
    s.seed("orvane:keep", "k");
    expect(writeTolerant("orvane:big", "b".repeat(2000), s)).toBe(true);

    expect(s.getItem("orvane:contacts:list:v1")).toBeNull();
    expect(s.getItem("orvane:ai-run-log:/broken")).toBeNull();
    expect(Object.keys(JSON.parse(s.getItem("orvane:task-run-logs:/w")!)).sort()).toEqual(["t2", "t3", "t4", "t5", "t6"]);
    expect(JSON.parse(s.getItem("orvane:ai-run-log:/w")!)).toEqual({ runs: runs(50) });
    expect(s.getItem("orvane:keep")).toBe("k");
  });

  it("reports false when the freed space is not enough", () => {
    const s = new QuotaStorage(300);
    s.seed("orvane:contacts:list:v1", "c".repeat(50));
    s.seed("orvane:other", "o".repeat(200));
    expect(writeTolerant("orvane:big", "b".repeat(200), s)).toBe(false);
    expect(s.getItem("orvane:contacts:list:v1")).toBeNull();
  });
});

describe("JSON accessor", () => {
  beforeEach(() => localStorage.clear());

  it.each([
    ["missing", null, null],
    ["undecodable", "{x", null],
    ["decodable", '{"a":[1]}', { a: [1] }],
  ])("reads a %s key", (_label, raw, value) => {
    if (raw != null) localStorage.setItem("orvane:link-preview", raw);
    expect(jsonStorage.get("orvane:link-preview")).toEqual(value);
  });

  it("writes JSON text", () => {
    jsonStorage.set("orvane:x", { b: true });
    expect(localStorage.getItem("orvane:x")).toBe('{"b":true}');
  });
});
