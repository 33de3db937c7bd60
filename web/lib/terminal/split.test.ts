import { describe, expect, it, vi } from "vitest";

import {
  LAYOUTS_KEY,
  clampRatio,
  createLayoutStore,
  endTabSessions,
  layoutTree,
  leaves,
  loadLayouts,
  removeLeaf,
  setRatio,
  splitKeyOrient,
  splitLeaf,
  type SplitLeaf,
  type SplitTree,
} from "./split";

const leaf = (id: string, cwd?: string): SplitLeaf => ({ type: "leaf", id, path: `terminal://local/${id}`, ...(cwd ? { cwd } : {}) });

describe("split tree", () => {
  // a | (b over c)
  const tree = splitLeaf(splitLeaf(leaf("a"), "a", leaf("b"), "row", "s1"), "b", leaf("c"), "column", "s2");

  it("splits the target leaf, removes leaves with the sibling moving up, and empties to null", () => {
    expect(leaves(tree).map((l) => l.id)).toEqual(["a", "b", "c"]);
    expect(removeLeaf(tree, "b")).toEqual({ type: "split", id: "s1", orient: "row", ratio: 0.5, a: leaf("a"), b: leaf("c") });
    expect(removeLeaf(removeLeaf(tree, "a")!, "c")).toEqual(leaf("b"));
    expect(removeLeaf(leaf("a"), "a")).toBeNull();
    expect(splitLeaf(tree, "missing", leaf("x"), "row", "s3")).toBe(tree);
  });

  it("lays out percentages recursively, with a divider at each boundary", () => {
    const out = layoutTree(setRatio(tree, "s1", 0.25));
    expect(out.cells.map((c) => [c.leaf.id, c.box])).toEqual([
      ["a", { left: 0, top: 0, width: 25, height: 100 }],
      ["b", { left: 25, top: 0, width: 75, height: 50 }],
      ["c", { left: 25, top: 50, width: 75, height: 50 }],
    ]);
    expect(out.dividers.map((d) => [d.id, d.orient, d.at])).toEqual([
      ["s2", "column", 50],
      ["s1", "row", 25],
    ]);
  });

  it.each([
    [0, 0.12],
    [0.05, 0.12],
    [0.5, 0.5],
    [0.95, 0.88],
    [1.4, 0.88],
    [Number.NaN, 0.5],
  ])("clamps a dragged ratio %s to %s", (r, want) => {
    expect(clampRatio(r)).toBe(want);
    expect((setRatio(tree, "s1", r) as { ratio: number }).ratio).toBe(want);
  });
});

describe("layout store", () => {
  const good = { tree: leaf("a"), focusedId: "a" };
  it("keeps only pairs with a string key, a string focus and a valid tree", () => {
    const bad: unknown[] = [
      ["k1", { tree: leaf("a") }],
      [1, good],
      ["k2", { tree: { type: "split", id: "s", orient: "diagonal", ratio: 0.5, a: leaf("a"), b: leaf("b") }, focusedId: "a" }],
      ["k3", { tree: { type: "split", id: "s", orient: "row", ratio: "0.5", a: leaf("a"), b: leaf("b") }, focusedId: "a" }],
      ["k4", { tree: { type: "split", id: "s", orient: "row", ratio: 0.5, a: leaf("a"), b: { type: "leaf", id: 3, path: "p" } }, focusedId: "a" }],
      "junk",
    ];
    expect([...loadLayouts([...bad, ["ok", good]]).keys()]).toEqual(["ok"]);
    expect(loadLayouts({}).size).toBe(0);
  });

  it("writes the whole list after every set and delete, and reads unreadable storage as empty", () => {
    localStorage.setItem(LAYOUTS_KEY, "{not json");
    const store = createLayoutStore();
    expect(store.get("p")).toBeUndefined();
    store.set("p", good);
    expect(JSON.parse(localStorage.getItem(LAYOUTS_KEY)!)).toEqual([["p", good]]);
    expect(createLayoutStore().get("p")).toEqual(good);
    store.delete("p");
    expect(JSON.parse(localStorage.getItem(LAYOUTS_KEY)!)).toEqual([]);
  });
});

describe("ending a tab's sessions", () => {
  const root = "terminal://local/r";
  const tree: SplitTree = splitLeaf(splitLeaf(leaf("r"), "r", leaf("x"), "row", "s1"), "x", leaf("y"), "column", "s2");

  it.each([
    ["closed", false, ["r", "x", "y"]],
    ["moved", true, ["x", "y"]],
  ])("a %s tab ends its sessions and forgets its layout", (_, keepRoot, ended) => {
    const store = createLayoutStore(() => null);
    store.set(root, { tree, focusedId: "y" });
    const close = vi.fn(async () => {});
    const forget = vi.fn();
    endTabSessions(root, keepRoot as boolean, { close, forget, layouts: store });
    expect(close.mock.calls.map((c) => (c as unknown[])[0])).toEqual(ended);
    expect(forget.mock.calls.map((c) => c[0])).toEqual(ended);
    expect(store.get(root)).toBeUndefined();
  });

  it("ends the root session alone when the tab was never split", () => {
    const close = vi.fn(async () => {});
    endTabSessions(root, false, { close, forget: () => {}, layouts: createLayoutStore(() => null) });
    expect(close).toHaveBeenCalledWith("r");
  });
});

describe("split keys", () => {
  const key = (mods: Partial<KeyboardEvent>) => ({ key: "D", code: "KeyD", ctrlKey: false, metaKey: false, altKey: false, shiftKey: false, ...mods });
  it.each([
    [{ ctrlKey: true, shiftKey: true }, false, "row"],
    [{ ctrlKey: true, altKey: true, shiftKey: true }, false, "column"],
    [{ ctrlKey: true }, false, null], // the shell's end of input
    [{ metaKey: true, shiftKey: true }, false, null],
    [{ metaKey: true }, true, "row"],
    [{ metaKey: true, shiftKey: true }, true, "column"],
    [{ metaKey: true, ctrlKey: true }, true, null],
  ])("%o (apple %s) → %s", (mods, apple, want) => {
    expect(splitKeyOrient(key(mods), apple)).toBe(want);
  });
});
