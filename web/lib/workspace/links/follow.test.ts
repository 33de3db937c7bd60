// Following a wiki link: the lookup of notes and files by normalised target, and the drafts a
// miss opens.
import { beforeEach, describe, expect, it } from "vitest";

import { clearDraftsForTest } from "../tabs/drafts";
import { attachWorkspace, getTabsState, orderedTabs, resetTabsForTest } from "../tabs/store";
import { followLink, followTarget, linkTargetMap } from "./follow";

const R = "/home/u/ws";
const notes = [
  { relPath: "Docs/Plan.md", name: "Plan", title: "Weekly review" },
  { relPath: "Plan.md", name: "Plan", title: "The plan" },
  { relPath: "Café.md", name: "Café", title: "Café" },
  { relPath: "Docs/Weekly review.md", name: "Weekly review", title: "Weekly review" },
];
const files = [
  { relPath: "Docs/pic.png", name: "pic.png" },
  { relPath: "Docs/Plan", name: "Plan" },
];

describe("the link lookup", () => {
  const map = linkTargetMap(notes, files);
  it.each([
    ["Plan", "Plan.md", "a path is always written over a name"],
    ["weekly REVIEW", "Docs/Plan.md", "a title, compared without case; the first note of a name or title keeps it"],
    ["the plan", "Plan.md", "a title"],
    ["Plan.md", "Plan.md", "a path"],
    ["  ./Docs//Weekly review.MD ", "Docs/Weekly review.md", "trimmed, ./ and doubled slashes dropped, .md in any case"],
    ["Docs\\Weekly review", "Docs/Weekly review.md", "backslashes"],
    ["Docs/Weekly%20review", "Docs/Weekly review.md", "percent-decoded by segment"],
    ["Cafe\u0301", "Café.md", "NFC"],
    ["pic.png", "Docs/pic.png", "a file by its name"],
    ["Docs/Plan.md", "Docs/Plan", "a file's path, written last, over a note's path of the same key"],
    ["Missing", null, "nothing"],
    ["", null, "a blank target"],
  ] as Array<[string, string | null, string]>)("%j → %s (%s)", (target, path) => {
    expect(followTarget(target, map)).toBe(path);
  });
});

describe("following a link", () => {
  beforeEach(() => {
    localStorage.clear();
    resetTabsForTest();
    clearDraftsForTest();
    attachWorkspace(R);
  });
  const tabs = () => orderedTabs(getTabsState()).map((t) => t.relPath);
  const sources = { notes, files, notePaths: notes.map((n) => n.relPath) };

  it("opens the note it names", () => {
    expect(followLink(R, "the plan", sources)).toEqual({ root: R, relPath: "Plan.md" });
    expect(tabs()).toEqual(["Plan.md"]);
  });

  it("opens a draft named after a missing target at the root, then the next free name", () => {
    expect(followLink(R, "Missing Note", sources).relPath).toBe("Missing Note.md");
    expect(followLink(R, "Missing Note", sources).relPath).toBe("Missing Note-1.md");
    expect(followLink(R, " a/b: c?* ", sources).relPath).toBe("ab c.md");
    expect(followLink(R, "Plan.md/x", { ...sources, notePaths: ["Plan.mdx.md"] }).relPath).toBe("Plan.mdx-1.md");
    expect(tabs()).toEqual(["Missing Note.md", "Missing Note-1.md", "ab c.md", "Plan.mdx-1.md"]);
  });
});
