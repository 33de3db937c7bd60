import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { knownSessions, setTerminalSessions } from "@/lib/terminal/testing";

import {
  applyPathChange,
  closePane,
  dropRef,
  layoutPanes,
  leavesOf,
  movePaneRef,
  openInFocused,
  ratioAt,
  restorePanes,
  serializePanes,
  setPaneRef,
  setSplitRatio,
  singlePane,
  splitFocused,
  toggleMaximize,
  type PaneState,
} from "./paneTree";

// terminals as the window registers their kind: one pane at most shows a session
beforeAll(() => setTerminalSessions({ isKnown: () => false }));
afterAll(() => setTerminalSessions(null));

const R = "/home/u/notes";
const ref = (relPath: string, root = R) => ({ root, relPath });
const term = (id: string) => ref(`terminal://local/${id}`);
const shown = (s: PaneState) => leavesOf(s.tree).map((l) => l.payload?.relPath ?? null);

/** a | b, focus on b, then b split into b / c (column), focus on c. */
function threePanes(): PaneState {
  let s = singlePane(ref("a.md"));
  s = splitFocused(s, "row");
  s = openInFocused(s, ref("b.md"));
  s = splitFocused(s, "column");
  return openInFocused(s, ref("c.md"));
}

describe("pane tree", () => {
  it("splits the focused pane: it keeps its document and the new empty pane gets focus", () => {
    const one = singlePane(ref("a.md"));
    const max = toggleMaximize(one, one.focusedId);
    const s = splitFocused(max, "row");
    expect(s.tree.type === "split" && [s.tree.orient, s.tree.ratio]).toEqual(["row", 0.5]);
    expect(shown(s)).toEqual(["a.md", null]);
    expect(s.focusedId).toBe(leavesOf(s.tree)[1].id);
    expect(s.maximizedId).toBeNull();
  });

  it.each([
    ["a closed pane's sibling takes the parent's place", 2, ["a.md", "b.md"], "first"],
    ["closing a pane that is not focused keeps the focus", 0, ["b.md", "c.md"], "c.md"],
  ])("%s", (_, index, after, focus) => {
    const s = threePanes();
    const id = leavesOf(s.tree)[index].id;
    const next = closePane(s, id);
    expect(shown(next)).toEqual(after);
    const focused = leavesOf(next.tree).find((l) => l.id === next.focusedId)!;
    expect(focus === "first" ? focused.id === leavesOf(next.tree)[0].id : focused.payload?.relPath === focus).toBe(true);
  });

  it("closing the only pane leaves one new empty pane, focused", () => {
    const s = singlePane(ref("a.md"));
    const next = closePane(s, s.focusedId);
    expect(shown(next)).toEqual([null]);
    expect(next.focusedId).toBe(leavesOf(next.tree)[0].id);
    expect(next.focusedId).not.toBe(s.focusedId);
  });

  it("closing the maximized pane clears maximize", () => {
    const s = threePanes();
    const max = toggleMaximize(s, s.focusedId);
    expect(max.maximizedId).toBe(s.focusedId);
    expect(closePane(max, s.focusedId).maximizedId).toBeNull();
  });

  it("never shows one terminal in two panes: opening it again focuses the pane that shows it", () => {
    let s = openInFocused(singlePane(), term("t1"));
    const first = s.focusedId;
    s = splitFocused(s, "row");
    const second = s.focusedId;
    s = openInFocused(s, term("t1"));
    expect(s.focusedId).toBe(first);
    expect(shown(s)).toEqual(["terminal://local/t1", null]);
    expect(setPaneRef(s, second, term("t1")).focusedId).toBe(first);
    // an ordinary document may show twice
    expect(shown(openInFocused(focusPaneOf(s, second), ref("x.md")))).toEqual(["terminal://local/t1", "x.md"]);
  });

  it("moves a document from one pane to another, leaving the source empty and focusing the target", () => {
    const s = threePanes();
    const [a, , c] = leavesOf(s.tree);
    const next = movePaneRef(s, a.id, c.id);
    expect(shown(next)).toEqual([null, "b.md", "a.md"]);
    expect(next.focusedId).toBe(c.id);
  });

  it("drops every pane that shows a reference; an emptied tree is one empty pane", () => {
    let s = threePanes();
    s = setPaneRef(s, leavesOf(s.tree)[0].id, ref("c.md"));
    expect(shown(dropRef(s, ref("c.md")))).toEqual(["b.md"]);
    expect(shown(dropRef(dropRef(s, ref("c.md")), ref("b.md")))).toEqual([null]);
  });

  it.each([
    [0.5, 0.5],
    [0.05, 0.12],
    [0.97, 0.88],
    [Number.NaN, 0.5],
  ])("divider ratio %s is kept as %s", (ratio, kept) => {
    const s = splitFocused(singlePane(), "row");
    const next = setSplitRatio(s, s.tree.id, ratio);
    expect(next.tree.type === "split" && next.tree.ratio).toBe(kept);
  });

  it.each([
    // split rect 50..100 (the right half); pointer in container percent
    [75, 0.5],
    [51, 0.12],
    [99, 0.88],
    [20, 0.12],
  ])("a divider dragged to %s%% of the container gives ratio %s", (pointer, ratio) => {
    expect(ratioAt({ left: 50, top: 0, width: 50, height: 100 }, "row", pointer)).toBeCloseTo(ratio);
  });

  it("lays out splits in percent with one divider each; maximize covers all and draws no divider", () => {
    let s = threePanes();
    s = setSplitRatio(s, s.tree.id, 0.25);
    const lay = layoutPanes(s);
    expect(lay.cells.map((c) => c.rect)).toEqual([
      { left: 0, top: 0, width: 25, height: 100 },
      { left: 25, top: 0, width: 75, height: 50 },
      { left: 25, top: 50, width: 75, height: 50 },
    ]);
    expect(lay.dividers.map((d) => [d.orient, d.at])).toEqual([
      ["row", 25],
      ["column", 50],
    ]);
    const max = layoutPanes(toggleMaximize(s, leavesOf(s.tree)[1].id));
    expect(max.dividers).toEqual([]);
    expect(max.cells.map((c) => c.hidden)).toEqual([true, false, true]);
    expect(max.cells[1].rect).toEqual({ left: 0, top: 0, width: 100, height: 100 });
  });
});

function focusPaneOf(s: PaneState, id: string): PaneState {
  return { ...s, focusedId: id };
}

describe("restoring panes", () => {
  const known = (ids: string[]) => knownSessions((id) => ids.includes(id));

  it.each([
    ["nothing stored", null],
    ["broken JSON", "{"],
    ["no tree", '{"focusedId":"x"}'],
  ])("%s gives one empty pane", (_, text) => {
    expect(shown(restorePanes(text, known([])))).toEqual([null]);
  });

  it("a tree whose terminal sessions all ended restores as one empty pane", () => {
    let s = openInFocused(singlePane(), term("t1"));
    s = openInFocused(splitFocused(s, "row"), term("t2"));
    expect(shown(restorePanes(serializePanes(s), known([])))).toEqual([null]);
  });

  it("keeps ratio, focus and maximize; removes ended terminals; empties a repeated terminal", () => {
    let s = threePanes();
    s = setPaneRef(s, leavesOf(s.tree)[0].id, term("t1"));
    s = setSplitRatio(s, s.tree.id, 0.3);
    const [, b, c] = leavesOf(s.tree);
    const stored = JSON.parse(serializePanes({ ...s, focusedId: b.id, maximizedId: b.id }));
    // a second pane showing the same terminal (only a hand-edited or old store has that), and an ended one
    stored.tree.b.a.payload = { root: R, relPath: "terminal://local/t1" };
    stored.tree.b.b.payload = { root: R, relPath: "terminal://ssh/p/t9" };
    const restored = restorePanes(JSON.stringify(stored), known(["t1"]));
    expect(shown(restored)).toEqual(["terminal://local/t1", null]);
    expect(restored.tree.type === "split" && restored.tree.ratio).toBe(0.3);
    expect([restored.focusedId, restored.maximizedId]).toEqual([b.id, b.id]);
    expect(leavesOf(restored.tree).some((l) => l.id === c.id)).toBe(false);
  });

  it("a focus or maximize naming no pane falls back to the first pane and none", () => {
    const s = threePanes();
    const restored = restorePanes(JSON.stringify({ ...s, focusedId: "gone", maximizedId: "gone" }), known([]));
    expect(restored.focusedId).toBe(leavesOf(s.tree)[0].id);
    expect(restored.maximizedId).toBeNull();
  });
});

describe("panes after rename, move and delete", () => {
  it.each([
    ["a rename moves the pane", { type: "rename", root: R, from: "b.md", to: "B2.md" } as const, ["a.md", "B2.md", "c.md"]],
    ["a delete closes its pane", { type: "delete", root: R, relPath: "b.md" } as const, ["a.md", "c.md"]],
    ["a change in another folder root leaves them", { type: "delete", root: "/other", relPath: "b.md" } as const, ["a.md", "b.md", "c.md"]],
    ["case counts", { type: "delete", root: R, relPath: "B.md" } as const, ["a.md", "b.md", "c.md"]],
  ])("%s", (_, change, after) => {
    expect(shown(applyPathChange(threePanes(), change))).toEqual(after);
  });

  it("a folder rename moves every pane below it, a folder delete closes them", () => {
    let s = singlePane(ref("Docs/x.md"));
    s = openInFocused(splitFocused(s, "row"), ref("Docs/sub/y.png"));
    s = openInFocused(splitFocused(s, "row"), ref("Docs2/z.md"));
    expect(shown(applyPathChange(s, { type: "renameFolder", root: `${R}/`, from: "Docs", to: "Archive/Docs" }))).toEqual([
      "Archive/Docs/x.md",
      "Archive/Docs/sub/y.png",
      "Docs2/z.md",
    ]);
    expect(shown(applyPathChange(s, { type: "deleteFolder", root: R, folder: "Docs/" }))).toEqual(["Docs2/z.md"]);
  });
});
