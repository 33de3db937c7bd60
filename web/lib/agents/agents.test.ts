import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { encodeEnvelope, readEnvelope } from "@/lib/workspace";

import { addGoal, coerceGoals, goalsKey, readGoals } from "./goals";
import { MASTER_MEMBER, adoptSettingsTeam, coerceTeam, displayTeam, readTeam, teamKey, teamReady } from "./team";

const ROOT = "/home/u/Notes";

beforeEach(() => localStorage.clear());
afterEach(() => vi.restoreAllMocks());

describe("team reader", () => {
  const member = (over: Record<string, unknown>) => ({ id: "a", name: "Ada", role: "Plans", ...over });

  it.each([
    ["not an array", { id: "a", name: "Ada" }, []],
    [
      "entries that are not objects, or lack the id or name, are skipped",
      [null, 3, "x", [], { id: "a" }, { name: "Ada" }, { id: " ", name: "Ada" }, member({})],
      [{ id: "a", name: "Ada", role: "Plans" }],
    ],
    ["the first entry of an id wins", [member({ name: "First" }), member({ name: "Second" })], [{ id: "a", name: "First", role: "Plans" }]],
    ["a missing role reads as empty; unknown keys go", [{ id: "a", name: "Ada", extra: 1 }], [{ id: "a", name: "Ada", role: "" }]],
    ["empty optional texts go", [member({ title: "", persona: " ", aiProfileId: 4 })], [{ id: "a", name: "Ada", role: "Plans" }]],
    [
      "an unknown kind goes; only a true proposal flag stays",
      [member({ kind: "boss", proposedByAgent: "true" }), member({ id: "b", kind: "member", proposedByAgent: true })],
      [
        { id: "a", name: "Ada", role: "Plans" },
        { id: "b", name: "Ada", role: "Plans", kind: "member", proposedByAgent: true },
      ],
    ],
    [
      "a colour outside the palette goes, and an avatar with nothing left",
      [member({ avatar: { color: "cyan", emoji: "  " } })],
      [{ id: "a", name: "Ada", role: "Plans" }],
    ],
    [
      "ten emoji with skin tones keep eight code points: four shown",
      [member({ avatar: { emoji: "👍🏽".repeat(10) } })],
      [{ id: "a", name: "Ada", role: "Plans", avatar: { emoji: "👍🏽".repeat(4) } }],
    ],
    [
      "an emoji is trimmed and cut to eight code points",
      [member({ avatar: { emoji: " 🦊🦊🦊🦊🦊🦊🦊🦊🦊🦊 ", color: "teal" } })],
      [{ id: "a", name: "Ada", role: "Plans", avatar: { emoji: "🦊".repeat(8), color: "teal" } }],
    ],
  ])("%s", (_, value, expected) => {
    expect(coerceTeam(value)).toEqual(expected);
  });

  it("shows the master first unless a stored member is the master", () => {
    const ada = { id: "a", name: "Ada", role: "" };
    expect(displayTeam([ada])).toEqual([MASTER_MEMBER, ada]);
    const edited = { id: "master", name: "Boss", role: "" };
    expect(displayTeam([ada, edited])).toEqual([ada, edited]);
    expect(displayTeam([])).toEqual([MASTER_MEMBER]);
  });

  it.each([
    ["no one", [], false],
    ["the master alone", [MASTER_MEMBER], false],
    ["a member of kind master under another id", [{ id: "m2", name: "M", role: "", kind: "master" as const }], false],
    ["a proposal still waiting", [{ id: "p", name: "P", role: "", proposedByAgent: true as const }], false],
    ["an accepted member", [MASTER_MEMBER, { id: "a", name: "Ada", role: "" }], true],
  ])("is ready with %s: %s", (_, team, ready) => {
    expect(teamReady(team)).toBe(ready);
  });

  it("takes a root's first team from the workspace settings, once, and never over a stored one", () => {
    const heard = vi.fn();
    window.addEventListener("orvane:team-changed", heard);
    localStorage.setItem(`orvane:workspace-settings:${ROOT}`, JSON.stringify({ agentTeam: [{ id: "a", name: "Ada" }, { bad: 1 }] }));
    expect(adoptSettingsTeam(ROOT)).toBe(true);
    expect(readTeam(ROOT)).toEqual([{ id: "a", name: "Ada", role: "" }]);
    localStorage.setItem(`orvane:workspace-settings:${ROOT}`, JSON.stringify({ agentTeam: [{ id: "b", name: "Bo" }] }));
    expect(adoptSettingsTeam(ROOT)).toBe(false);
    expect(readTeam(ROOT).map((m) => m.id)).toEqual(["a"]);
    // a root whose settings hold no team stores nothing
    expect(adoptSettingsTeam("/other")).toBe(false);
    expect(localStorage.getItem(teamKey("/other"))).toBeNull();
    window.removeEventListener("orvane:team-changed", heard);
    expect(heard).toHaveBeenCalledTimes(1);
  });
});

describe("goal reader", () => {
  const goal = (over: Record<string, unknown>) => ({
    id: "g",
    title: "Ship",
    detail: "",
    status: "active",
    createdAt: "2024-01-01T00:00:00.000Z",
    updatedAt: 1,
    ...over,
  });

  it.each([
    ["not an array", "goals", []],
    ["entries without id or title are skipped", [{ id: "g" }, { title: "x" }, 7, goal({})], [goal({})]],
    ["an unknown status reads as active", [goal({ status: "paused" })], [goal({})]],
    [
      "every known status stays",
      [goal({ id: "p", status: "proposed" }), goal({ id: "d", status: "done" }), goal({ id: "x", status: "archived" })],
      [goal({ id: "p", status: "proposed" }), goal({ id: "d", status: "done" }), goal({ id: "x", status: "archived" })],
    ],
    [
      "missing fields take their defaults",
      [{ id: "g", title: "Ship", updatedAt: Infinity, proposedByAgent: false }],
      [{ id: "g", title: "Ship", detail: "", status: "active", createdAt: "", updatedAt: 0 }],
    ],
    [
      "newest first by creation text; the first of an id wins",
      [goal({ id: "old", createdAt: "2023" }), goal({ id: "new", createdAt: "2025" }), goal({ id: "old", createdAt: "2026" })],
      [goal({ id: "new", createdAt: "2025" }), goal({ id: "old", createdAt: "2023" })],
    ],
  ])("%s", (_, value, expected) => {
    expect(coerceGoals(value)).toEqual(expected);
  });
});

describe("round trips", () => {
  const team = [
    { id: "master", name: "Boss", title: "대표", role: "Leads", kind: "master", avatar: { emoji: "🦊", color: "red" } },
    { id: "a", name: "Ada", role: "", persona: "calm", aiProfileId: "p1", proposedByAgent: true, kind: "member" },
  ];
  const goals = [
    { id: "g2", title: "Later", detail: "why", status: "proposed", proposedByAgent: true, createdAt: "2025-02-01T00:00:00.000Z", updatedAt: 5 },
    { id: "g1", title: "Sooner", detail: "", status: "done", createdAt: "2025-01-01T00:00:00.000Z", updatedAt: 0 },
  ];

  it.each<[string, unknown[], (value: unknown) => unknown[]]>([
    ["team", team, coerceTeam],
    ["goals", goals, coerceGoals],
  ])("a valid %s list reads back unchanged, from a file too, and reading twice changes nothing", (_, list, coerce) => {
    expect(coerce(list)).toEqual(list);
    const file = encodeEnvelope(1, coerce(list), "desktop");
    const back = readEnvelope(file, coerce, ROOT);
    expect(back?.payload).toEqual(list);
    // a repeated id and junk around the list take nothing away from it
    expect(coerce(coerce([...list, { id: (list[0] as { id: string }).id, name: "dup", title: "dup" }, "junk"]))).toEqual(list);
  });
});

describe("addGoal", () => {
  const now = new Date("2025-03-04T05:06:07.000Z");

  it.each([
    ["no root", "", "Ship", null],
    ["a blank title", ROOT, "   ", null],
  ])("refuses %s and stores nothing", (_, root, title, answer) => {
    expect(addGoal(root, title)).toBe(answer);
    expect(localStorage.length).toBe(0);
  });

  it("puts a trimmed active goal first, stamps it, and announces the change for the root", () => {
    localStorage.setItem(goalsKey(ROOT), JSON.stringify([{ id: "old", title: "Old", createdAt: "2024-01-01T00:00:00.000Z" }, { junk: true }]));
    const roots: string[] = [];
    const on = (e: Event) => roots.push((e as CustomEvent<{ root: string }>).detail.root);
    window.addEventListener("orvane:goals-changed", on);
    const id = addGoal(ROOT, "  Ship the docs ", " by Friday ", now);
    window.removeEventListener("orvane:goals-changed", on);
    expect(id).toMatch(/^[0-9a-f-]{36}$/);
    expect(readGoals(ROOT)).toEqual([
      { id, title: "Ship the docs", detail: "by Friday", status: "active", createdAt: "2025-03-04T05:06:07.000Z", updatedAt: now.getTime() },
      { id: "old", title: "Old", detail: "", status: "active", createdAt: "2024-01-01T00:00:00.000Z", updatedAt: 0 },
    ]);
    expect(roots).toEqual([ROOT]);
  });

  it("reads an unreadable copy as empty without touching it, and a refused write leaves the stored list", () => {
    localStorage.setItem(goalsKey(ROOT), "{not json");
    expect(readGoals(ROOT)).toEqual([]);
    expect(localStorage.getItem(goalsKey(ROOT))).toBe("{not json");

    const kept = JSON.stringify([{ id: "g", title: "Kept", createdAt: "x" }]);
    localStorage.setItem(goalsKey(ROOT), kept);
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    const heard = vi.fn();
    window.addEventListener("orvane:goals-changed", heard);
    expect(addGoal(ROOT, "New")).toBeNull();
    window.removeEventListener("orvane:goals-changed", heard);
    expect(localStorage.getItem(goalsKey(ROOT))).toBe(kept);
    expect(heard).not.toHaveBeenCalled();
  });
});
