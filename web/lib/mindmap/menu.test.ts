// @vitest-environment node
import { describe, expect, it, vi } from "vitest";

import { mindmapFilePath } from "./writes";

import {
  canDeleteUnionSheet,
  changeTopic,
  composeUnion,
  makeBranch,
  memoFields,
  type MindmapDocument,
  pasteBranch,
  presetFields,
  presetOf,
  type Sheet,
  splitToDocument,
  splitToSheet,
  splitUnion,
  toggledBorder,
  toggledTextStyle,
  type Topic,
  topicContext,
  type UnionFile,
  UnionSaver,
  unionSheetIds,
  walkTopics,
  withDone,
} from ".";

const topic = (id: string, title: string, children: Topic[] = [], more: Partial<Topic> = {}): Topic => ({ id, title, children, ...more });
const sheet = (id: string, root: Topic, more: Partial<Sheet> = {}): Sheet => ({
  id,
  title: id,
  structure: "org-down",
  root,
  relationships: [],
  extra: {},
  ...more,
});

describe("splitting a branch off", () => {
  const s = sheet("s1", topic("r", "Root", [topic("a", "[x] Alpha", [topic("a1", "A1"), topic("a2", "A2")]), topic("b", "Beta")]), {
    relationships: [
      { id: "inside", fromId: "a1", toId: "a2" },
      { id: "crossing", fromId: "a2", toId: "b" },
      { id: "outside", fromId: "r", toId: "b" },
    ],
  });
  const doc: MindmapDocument = { sheets: [s, sheet("s2", topic("r2", "Other"))], activeSheetId: "s1" };

  it("to a new sheet after the current one: the relationships inside go along, crossing ones are dropped", () => {
    const next = splitToSheet(doc, "s1", "a", "Alpha", (id) => `u0-2-${id}`)!;
    expect(next.sheets.map((x) => x.title)).toEqual(["s1", "Alpha", "s2"]);
    const made = next.sheets[1];
    expect(next.activeSheetId).toBe(made.id);
    expect(made.id).toMatch(/^u0-2-/);
    expect(made).toMatchObject({ structure: "org-down", root: { id: "a" } });
    expect(made.relationships.map((r) => r.id)).toEqual(["inside"]);
    expect(next.sheets[0].relationships.map((r) => r.id)).toEqual(["outside"]);
    expect(next.sheets[0].root.children.map((c) => c.id)).toEqual(["b"]);
  });

  it("to a one-sheet document; nothing for the root", () => {
    const made = splitToDocument(s, "a", "Alpha")!;
    expect(made.doc.sheets).toHaveLength(1);
    expect(made.doc.sheets[0]).toMatchObject({ title: "Alpha", root: { id: "a" }, relationships: [{ id: "inside" }] });
    expect(made.rest.relationships.map((r) => r.id)).toEqual(["outside"]);
    expect(splitToDocument(s, "r", "Root")).toBeNull();
    expect(splitToSheet(doc, "s1", "r", "Root")).toBeNull();
  });
});

it("a branch pasted into another map gets fresh ids where they clash, its relationship following", () => {
  const from = sheet("s", topic("r", "R", [topic("a", "A", [topic("b", "B")])]), { relationships: [{ id: "rel", fromId: "a", toId: "b" }] });
  const into = sheet("t", topic("a", "Other root", [topic("b", "Other")]), { relationships: [{ id: "rel", fromId: "a", toId: "b" }] });
  const pasted = pasteBranch(into, "b", makeBranch(from, "a")!);
  const ids = [...walkTopics(pasted.root)].map((t) => t.id);
  expect(new Set(ids).size).toBe(4);
  const copy = pasted.root.children[0].children[0];
  expect(copy.title).toBe("A");
  expect(pasted.relationships[1]).toMatchObject({ fromId: copy.id, toId: copy.children[0].id });
  expect(new Set(pasted.relationships.map((r) => r.id)).size).toBe(2);
});

describe("the menu's fields", () => {
  const t = topic("x", "Task", [], {
    note: "old",
    borderStyle: "dashed",
    textStyle: ["bold"],
    fill: "#4189df",
    textColor: "#ffffff",
    borderColor: "#2f6bb5",
  });
  it.each([
    ["memo saved trimmed", memoFields(t, "  new memo \n"), { note: "new memo" }],
    ["an emptied memo is removed", memoFields(t, "   "), { note: undefined }],
    ["an unchanged memo is not saved", memoFields(t, " old "), null],
    ["the current border clears it", toggledBorder(t, "dashed"), { borderStyle: undefined }],
    ["another border replaces it", toggledBorder(t, "dotted"), { borderStyle: "dotted" }],
    ["the last text style off clears the field", toggledTextStyle(t, "bold"), { textStyle: undefined }],
    ["a text style on joins the others", toggledTextStyle(t, "italic"), { textStyle: ["bold", "italic"] }],
    ["default clears the colours", presetFields("default"), { fill: undefined, textColor: undefined, borderColor: undefined }],
  ])("%s", (_, fields, expected) => expect(fields).toEqual(expected));

  it("knows the preset of the colours; done and incomplete write the task prefix", () => {
    expect(presetOf(t)).toBe("blue");
    expect(presetOf({})).toBe("default");
    expect(presetOf({ fill: "#123456" })).toBeNull();
    expect([withDone("Plan", true), withDone("[x] Plan", false), withDone("[] Plan", true)]).toEqual(["[x] Plan", "[] Plan", "[x] Plan"]);
  });

  it("changeTopic leaves the tree alone for no change", () => {
    const root = topic("r", "R", [t]);
    expect(changeTopic(root, "x", (x) => memoFields(x, "old"))).toBe(root);
    expect(changeTopic(root, "x", (x) => memoFields(x, ""), "2025-01-01").children[0]).toMatchObject({ note: undefined, updatedAt: "2025-01-01" });
  });

  it("the topic context: label, parent, at most 8 named siblings, children for a review, ref paths and ids", () => {
    const sibs = Array.from({ length: 10 }, (_, i) => topic(`s${i}`, i === 0 ? "" : `S${i}`));
    const root = topic("r", "[x] Root", [
      topic("x", "[] X", [topic("c", "C")], {
        refs: [
          { kind: "note", root: "/w", relPath: "a.md" },
          { kind: "reminder", id: "rem" },
        ],
      }),
      ...sibs,
    ]);
    expect(topicContext(root, "x", { children: true })).toEqual({
      title: "X",
      parentTitle: "Root",
      siblingTitles: ["S1", "S2", "S3", "S4", "S5", "S6", "S7", "S8"],
      childTitles: ["C"],
      refs: ["a.md", "rem"],
    });
  });
});

describe("split-to-file names", () => {
  it.each([
    ["beside the map, the title cleaned", "maps", "Q3: Plan / draft?", [], "maps/Q3 Plan draft.xmind"],
    ["nothing left: mindmap", "", "  /:* ", [], "mindmap.xmind"],
    [
      "numbered past the listed files (names compare by case, as the disk does)",
      "maps",
      "Plan",
      ["maps/Plan.xmind", "maps/Plan 2.xmind", "maps/plan 3.xmind"],
      "maps/Plan 3.xmind",
    ],
  ])("%s", (_, folder, title, listed, path) => expect(mindmapFilePath(folder, title, listed)).toBe(path));
});

describe("the union's saves", () => {
  const src = (i: number, root: Topic): UnionFile => ({
    root: "/w",
    relPath: `m${i}.xmind`,
    name: `m${i}.xmind`,
    workspaceName: "w",
    doc: { sheets: [sheet(`s${i}`, root)], activeSheetId: `s${i}` },
    extras: [],
  });
  const sources = [src(0, topic("r0", "Zero")), src(1, topic("r1", "One")), src(2, topic("r2", "Two"))];

  it("waits 400 ms (the latest wins) and writes only the sources whose part changed", async () => {
    vi.useFakeTimers();
    try {
      const union = composeUnion(sources);
      const writes: string[] = [];
      const saver = new UnionSaver(sources, {
        write: async (s, base64) => void writes.push(`${s.relPath}:${base64}`),
        pack: async (d) => activeTitle(d),
        unpack: async (b) => JSON.parse(b),
      });
      const edit = (title: string) =>
        JSON.stringify({ ...union, sheets: union.sheets.map((s, i) => (i === 1 ? { ...s, root: { ...s.root, title } } : s)) });
      saver.save(edit("One!"));
      await vi.advanceTimersByTimeAsync(300);
      saver.save(edit("One!!"));
      await vi.advanceTimersByTimeAsync(399);
      expect(writes).toEqual([]);
      await vi.advanceTimersByTimeAsync(1);
      await saver.running;
      expect(writes).toEqual(["m1.xmind:One!!"]);
      expect(saver.isOwn("One!!")).toBe(true);
      // the same union again writes nothing; closing flushes at once
      saver.save(edit("One!!"));
      await saver.flush();
      expect(writes).toHaveLength(1);
    } finally {
      vi.useRealTimers();
    }
  });

  it("new sheets take the active sheet's source and the next index; a sheet goes only while its source keeps another", () => {
    const ids = unionSheetIds(sources);
    ids.setActive("u2-0-s2");
    expect([ids.resolve("a"), ids.resolve("b")]).toEqual(["u2-1-a", "u2-2-b"]);
    const union = composeUnion(sources);
    const grown = { ...union, sheets: [...union.sheets, { ...union.sheets[2], id: "u2-1-a" }] };
    expect(canDeleteUnionSheet("u0-0-s0", grown)).toBe(false);
    expect(canDeleteUnionSheet("u2-1-a", grown)).toBe(true);
    expect(splitUnion(grown, sources)[2].sheets.map((s) => s.id)).toEqual(["s2", "a"]);
  });
});

const activeTitle = (d: MindmapDocument) => d.sheets.find((s) => s.id === d.activeSheetId)!.root.title;
