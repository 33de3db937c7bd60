import { beforeEach, describe, expect, it } from "vitest";

import {
  applyView,
  buildPayload,
  clampMenu,
  decodeSticky,
  deriveView,
  emptyView,
  encodeSticky,
  loadNote,
  loadView,
  moveItem,
  NOTE_KEY,
  progress,
  saveView,
  stepItem,
  stickyNoteHost,
  syncWithReminders,
  VIEW_KEY,
  type StickyItem,
} from ".";

const item = (id: string, source: "reminder" | "custom" = "reminder", extra: Partial<StickyItem> = {}): StickyItem => ({ id, text: `text ${id}`, source, completed: false, ...extra });
const rel = (value: unknown) => `sticky://${encodeURIComponent(JSON.stringify(value))}`;

describe("the sticky payload", () => {
  it("round-trips and reads its items strictly", () => {
    const payload = { title: "Today", items: [item("1", "reminder", { dueIso: "2026-05-01", group: "Work" }), item("2", "custom")] };
    expect(decodeSticky(encodeSticky(payload))).toEqual(payload);
    const read = decodeSticky(
      rel({
        title: "  " + "t".repeat(130),
        items: [
          { id: " a ", text: " A ", source: "reminder", completed: "yes", dueIso: "  ", group: 5, icon: "LuStar" },
          { id: "a", text: "again", source: "custom" },
          { id: "b", text: "B", source: "calendar" },
          { id: "", text: "C", source: "custom" },
          { id: "d", text: "x".repeat(600), source: "custom", completed: true },
        ],
      }),
    );
    expect(read?.title).toHaveLength(120);
    expect(read?.items).toEqual([
      { id: "a", text: "A", source: "reminder", completed: false, icon: "LuStar" },
      { id: "d", text: "x".repeat(500), source: "custom", completed: true },
    ]);
  });

  it.each([
    ["a blank title", rel({ title: "  ", items: [item("1")] })],
    ["only invalid items", rel({ title: "T", items: [{ id: "1" }, null] })],
    ["no items", rel({ title: "T", items: [] })],
    ["a malformed encoding", "sticky://%E0%A4%A"],
    ["text that is not JSON", "sticky://x"],
    ["another scheme", "web://x"],
  ])("is not a sticky target with %s", (_label, value) => {
    expect(decodeSticky(value)).toBeNull();
  });

  it("keeps at most 200 items", () => {
    const items = Array.from({ length: 201 }, (_, i) => item(String(i)));
    expect(decodeSticky(rel({ title: "T", items }))?.items).toHaveLength(200);
  });

  it("is built from the note: its reminders, then its selected own notes", () => {
    const payload = buildPayload("T", {
      version: 1,
      reminders: [{ id: "r1", text: "R", completed: false, group: "Home" }],
      customItems: [
        { id: "c1", text: "C1", selected: true },
        { id: "c2", text: "C2", selected: false },
      ],
    });
    expect(payload.items).toEqual([
      { id: "r1", text: "R", completed: false, group: "Home", source: "reminder" },
      { id: "c1", text: "C1", source: "custom", completed: false },
    ]);
  });
});

describe("the stores", () => {
  beforeEach(() => localStorage.clear());

  it("gathers the older keys once when the note's key is absent", () => {
    localStorage.setItem("orvane:sticky-note:/w/a", JSON.stringify({ reminders: [{ id: "r1", text: "R1" }], customItems: [{ id: "c1", text: "C1", selected: false }] }));
    localStorage.setItem("orvane:sticky-note:/w/b", JSON.stringify({ reminders: [{ id: "r1", text: "dup" }, { id: "r2", text: "R2", completed: true }], customItems: [{ id: "c2", text: "C2" }] }));
    localStorage.setItem("orvane:sticky-note:/w/c", "{broken");
    localStorage.setItem(VIEW_KEY, JSON.stringify({ order: ["x"] }));
    const note = loadNote();
    expect(note.reminders.map((r) => [r.id, r.completed])).toEqual([
      ["r1", false],
      ["r2", true],
    ]);
    expect(note.customItems).toEqual([
      { id: "c1", text: "C1", selected: false },
      { id: "c2", text: "C2", selected: true },
    ]);
    expect(JSON.parse(localStorage.getItem(NOTE_KEY)!)).toEqual(note);
    localStorage.removeItem("orvane:sticky-note:/w/a");
    expect(loadNote()).toEqual(note);
  });

  it("reads another version, bad JSON or bad view values as empty", () => {
    localStorage.setItem(NOTE_KEY, JSON.stringify({ version: 2, reminders: [{ id: "r", text: "R" }] }));
    expect(loadNote()).toEqual({ version: 1, reminders: [], customItems: [] });
    localStorage.setItem(VIEW_KEY, "[");
    expect(loadView()).toEqual(emptyView());
    saveView({ order: ["a", "a", "", "b".repeat(601), "c"], icons: { a: " LuStar ", b: "", c: "x".repeat(81) }, priorities: { a: "high", c: "low" as "high" } });
    expect(loadView()).toEqual({ order: ["a", "c"], icons: { a: "LuStar" }, priorities: { a: "high" } });
  });

  it("gives the assistant the own notes: create keeps the newest 200, update and remove by id", () => {
    for (let i = 0; i < 201; i++) stickyNoteHost.create(`note ${i}`);
    const list = stickyNoteHost.list();
    expect(list).toHaveLength(200);
    expect(list[0].text).toBe("note 1");
    expect(stickyNoteHost.update(list[0].id, { text: "  changed  ", selected: false })).toMatchObject({ text: "changed", selected: false });
    expect(stickyNoteHost.update("nope", { text: "x" })).toBeNull();
    expect(stickyNoteHost.remove(list[0].id)).toBe(true);
    expect(stickyNoteHost.remove(list[0].id)).toBe(false);
    expect(() => stickyNoteHost.create("   ")).toThrow();
  });
});

describe("the view's operations", () => {
  const items = [item("1"), item("2"), item("3", "custom")];
  const keys = (list: ReadonlyArray<Pick<StickyItem, "source" | "id">>) => list.map((i) => `${i.source}:${i.id}`);

  it("applies the stored order, icons and priorities, and derives them back", () => {
    const view = { order: ["custom:3", "gone:9", "reminder:1"], icons: { "reminder:2": "LuStar" }, priorities: { "custom:3": "high" as const } };
    const shown = applyView(items, view);
    expect(keys(shown)).toEqual(["custom:3", "reminder:1", "reminder:2"]);
    expect(shown[0].priority).toBe("high");
    expect(shown[2].icon).toBe("LuStar");
    const edited = shown.map((i) => (i.id === "2" ? { ...i, icon: undefined } : i.id === "1" ? { ...i, priority: "high" as const } : i));
    expect(deriveView(edited, view)).toEqual({
      order: ["custom:3", "reminder:1", "reminder:2", "gone:9"],
      icons: {},
      priorities: { "custom:3": "high", "reminder:1": "high" },
    });
  });

  it.each([
    ["before a row", "reminder:3", "reminder:1", false, ["3", "1", "2"]],
    ["after the last row (its lower half)", "reminder:1", "reminder:3", true, ["2", "3", "1"]],
    ["onto itself", "reminder:2", "reminder:2", true, ["1", "2", "3"]],
    ["an unknown item", "reminder:9", "reminder:1", false, ["1", "2", "3"]],
  ])("moves %s", (_label, moved, target, after, order) => {
    const list = [item("1"), item("2"), item("3")];
    expect(moveItem(list, moved, target, after).map((i) => i.id)).toEqual(order);
  });

  it("steps one place with the arrow keys, not past the ends", () => {
    const list = [item("1"), item("2")];
    expect(stepItem(list, "reminder:2", -1).map((i) => i.id)).toEqual(["2", "1"]);
    expect(stepItem(list, "reminder:2", 1).map((i) => i.id)).toEqual(["1", "2"]);
  });

  it("syncs with the open reminders: completed or gone dropped, the rest updated, own notes kept", () => {
    const list = [item("1", "reminder", { group: "Old", dueIso: "2026-01-01" }), item("2"), item("3"), item("1", "custom")];
    const synced = syncWithReminders(list, [
      { id: "1", title: "Renamed", completed: false, listName: "Work" },
      { id: "2", title: "Done", completed: true },
      { id: "9", title: "Other", completed: false },
    ]);
    expect(synced).toEqual([
      { id: "1", text: "Renamed", source: "reminder", completed: false, group: "Work" },
      { id: "1", text: "text 1", source: "custom", completed: false },
    ]);
    expect(progress([item("1", "reminder", { completed: true }), item("2")])).toEqual({ completed: 1, total: 2 });
  });

  it.each([
    ["inside", [50, 60], { x: 50, y: 60 }],
    ["near the bottom-right corner", [415, 470], { x: 248, y: 400 }],
    ["past the top-left", [-10, 0], { x: 4, y: 4 }],
  ])("keeps the importance menu in a 420 × 480 window: %s", (_label, [x, y], at) => {
    expect(clampMenu(x, y, 420, 480)).toEqual(at);
  });
});
