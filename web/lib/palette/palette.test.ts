import { afterEach, describe, expect, it } from "vitest";

import { actions, cancelPick, registerAction, requestDocumentPick, type FrameAction } from "@/lib/workspace";

import { filterCommands, paletteCommands } from "./commands";
import { fuzzyScore, isWordBoundary } from "./fuzzy";
import { itemScore, QUICK_OPEN_LIMIT, rankQuickOpen, type QuickOpenItem } from "./quickOpen";
import { chooseQuickOpenItem, closePalette, openPalette, paletteState, setPaletteQuery } from "./store";

describe("fuzzy score", () => {
  it.each([
    // subsequence: a at 0 (1 + 3), b at 6 after a blank (1 + 3), less floor(10 / 5)
    ["ab", "Alpha Beta", 6],
    // substring at 6 after a hyphen: 100 − 12 − 9 + 15
    ["beta", "alpha-beta.md", 94],
    ["BETA", "alpha-beta.md", 94],
    // a substring inside a word gets no boundary bonus: 100 − 2 − 7
    ["lph", "alpha-beta", 91],
    // camel case: the O of QuickOpen starts a word (1 + 3 each), less floor(9 / 5)
    ["qo", "QuickOpen", 7],
    // the same letters without the upper case: o gets 1 alone
    ["qo", "Quickopen", 4],
    // an upper case letter after another starts no word: a (1 + 3), then C alone (1)
    ["ac", "ABCx", 5],
    // a longer query over a path: p(4) r(3) j(1) p after "/"(4) l(3) n(1), less floor(16 / 5)
    ["prjpln", "projects/plan.md", 13],
    ["", "anything", 0],
  ])("%s against %s scores %s", (q, t, score) => {
    expect(fuzzyScore(q, t)).toBe(score);
  });

  it.each([
    ["a query longer than the text", "planning", "plan"],
    ["a letter missing", "plx", "plan.md"],
    ["letters out of order", "nalp", "plan"],
  ])("%s has no score", (_, q, t) => {
    expect(fuzzyScore(q, t)).toBeNull();
  });

  it("sees boundaries in the text as given", () => {
    expect([0, 1, 5, 6].map((i) => isWordBoundary("ab(cD.e", i))).toEqual([true, false, false, true]);
    expect(isWordBoundary("x(y", 2)).toBe(true);
  });
});

const item = (relPath: string, modifiedMs: number, root = "/w"): QuickOpenItem => {
  const file = relPath.slice(relPath.lastIndexOf("/") + 1);
  const note = file.endsWith(".md");
  return { root, folderName: "w", relPath, name: note ? file.slice(0, -3) : file, kind: note ? "note" : "pdf", modifiedMs };
};
const paths = (items: QuickOpenItem[]) => items.map((i) => i.relPath);

describe("quick open", () => {
  it("scores a match on the path alone 15 below the same match on a name", () => {
    // "plan" in the name "plan" (a whole-name substring) and in the path "plan/x.md"
    expect(itemScore("plan", item("a/plan.md", 0))).toBe(115);
    expect(itemScore("plan", item("plan/x.md", 0))).toBe(100 - 5 + 15 - 15);
    expect(itemScore("zzzzzzzzzzzzzzzzzzzzz", item("a/plan.md", 0))).toBeNull();
  });

  it("ranks by score, ties newest first, and drops what does not match", () => {
    const items = [item("Notes/old plan.md", 1), item("plan.md", 2), item("Plans/x.md", 3), item("Notes/new plan.md", 4), item("other.pdf", 5)];
    expect(paths(rankQuickOpen(items, " plan "))).toEqual(["plan.md", "Notes/new plan.md", "Notes/old plan.md", "Plans/x.md"]);
  });

  it("shows the 50 newest for a blank query, and at most 50 matches", () => {
    const items = Array.from({ length: 80 }, (_, i) => item(`n${i}.md`, (i * 37) % 80));
    const newest = rankQuickOpen(items, "  ");
    expect(newest).toHaveLength(QUICK_OPEN_LIMIT);
    expect(newest.map((i) => i.modifiedMs)).toEqual(Array.from({ length: 50 }, (_, i) => 79 - i));
    const matched = rankQuickOpen(items, "n");
    expect(matched).toHaveLength(QUICK_OPEN_LIMIT);
    // the same score for names of one length: the newer first, the shorter names (higher) before
    const scores = matched.map((i) => itemScore("n", i)!);
    expect(scores).toEqual([...scores].sort((a, b) => b - a));
    expect(rankQuickOpen(items, "n", 0)).toEqual([]);
  });
});

describe("commands", () => {
  const offs: Array<() => void> = [];
  afterEach(() => offs.splice(0).forEach((off) => off()));
  const add = (a: Partial<FrameAction> & { id: string }) => offs.push(registerAction({ run: () => {}, ...a }));

  it("are the labelled actions that apply, in palette order, filtered by label", () => {
    add({ id: "z.settings", labelKey: "Settings" });
    add({ id: "b.search", labelKey: "Search workspace", paletteOrder: 30 });
    add({ id: "a.new", labelKey: "New note", paletteOrder: 10 });
    add({ id: "c.hidden", shortcut: "escape" });
    add({ id: "d.off", labelKey: "Off", enabled: () => false });
    const commands = paletteCommands(actions.list(), (k) => k);
    expect(commands.map((c) => c.id)).toEqual(["a.new", "b.search", "z.settings"]);
    expect(filterCommands(commands, "  NOTE ").map((c) => c.label)).toEqual(["New note"]);
    expect(filterCommands(commands, "")).toHaveLength(3);
  });
});

describe("palette state", () => {
  afterEach(() => closePalette());

  it("opens one palette at a time and clears the query on close", () => {
    openPalette("command");
    setPaletteQuery("plan");
    openPalette("command");
    expect(paletteState()).toEqual({ open: "command", query: "plan" });
    openPalette("quickOpen");
    expect(paletteState()).toEqual({ open: "quickOpen", query: "" });
    closePalette("command");
    expect(paletteState().open).toBe("quickOpen");
    closePalette();
    expect(paletteState()).toEqual({ open: null, query: "" });
  });

  it("cancels a pick request when quick open closes, and a newer request the older one", async () => {
    const first = requestDocumentPick();
    const second = requestDocumentPick();
    await expect(first).resolves.toBeNull();
    openPalette("quickOpen");
    closePalette();
    await expect(second).resolves.toBeNull();
    cancelPick();
  });

  it("hands quick open's choice to a pending pick request instead of opening it", async () => {
    const opened: string[] = [];
    const open = (i: QuickOpenItem) => opened.push(i.relPath);
    const asked = requestDocumentPick();
    openPalette("quickOpen");
    chooseQuickOpenItem(item("Maps/Plan.md", 1, "/w2"), open);
    await expect(asked).resolves.toEqual({ kind: "note", root: "/w2", relPath: "Maps/Plan.md", name: "Plan" });
    expect(paletteState().open).toBeNull();
    openPalette("quickOpen");
    chooseQuickOpenItem(item("a/b.pdf", 1), open);
    expect(opened).toEqual(["a/b.pdf"]);
  });
});
