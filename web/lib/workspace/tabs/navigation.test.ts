import { beforeEach, describe, expect, it, vi } from "vitest";

const data = vi.hoisted(() => ({
  createNote: vi.fn(),
  saveNote: vi.fn(),
  importFiles: vi.fn(),
  renameNote: vi.fn(),
  renameFile: vi.fn(),
}));
vi.mock("@/lib/workspace/data", () => data);

import { docKey } from "./docRef";
import { clearDraftsForTest } from "./drafts";
import {
  dailyNotePath,
  dropDestination,
  findWikiTarget,
  importDroppedFiles,
  openDailyNote,
  renameFileByTitle,
  renameNoteByTitle,
} from "./navigation";
import { openNewNote } from "./newNote";
import { attachWorkspace, getTabsState, openDocument, orderedTabs, resetTabsForTest, togglePin } from "./store";

const R = "/home/u/ws";
const qc = {} as never;
const tabs = () => orderedTabs(getTabsState()).map((t) => t.relPath);

beforeEach(() => {
  localStorage.clear();
  resetTabsForTest();
  clearDraftsForTest();
  for (const f of Object.values(data)) f.mockReset();
  attachWorkspace(R);
});

describe("finding notes by name", () => {
  const notes = [
    { relPath: "Docs/Plan.md", name: "Plan" },
    { relPath: "Caf\u00e9.md", name: "Caf\u00e9" },
    { relPath: "x.md", name: "x", title: "Weekly review" },
  ];
  it.each([
    ["Plan", "Docs/Plan.md"],
    ["Docs/Plan", "Docs/Plan.md"],
    ["/Docs/Plan.md", "Docs/Plan.md"],
    ["Cafe\u0301", "Caf\u00e9.md"],
    ["Weekly review", "x.md"],
    ["plan", null],
    ["", null],
  ])("%j finds %s", (target, path) => {
    expect(findWikiTarget(target, notes)?.relPath ?? null).toBe(path);
  });

  it("the daily note opens when it exists, else as a draft under Daily/", () => {
    const day = new Date(2026, 0, 5);
    expect(dailyNotePath(day)).toBe("Daily/2026-01-05.md");
    openDailyNote(R, day, []);
    openDailyNote(R, day, []);
    expect(tabs()).toEqual(["Daily/2026-01-05.md"]);
  });
});

describe("renaming a note through its title", () => {
  it.each([
    ["the name of an existing note is refused", "Other", ["Docs/Other.md"], "taken"],
    ["the same name only saves", " Plan ", [], "same"],
    ["another folder's note of that name does not count", "Other", ["Other.md"], "renamed"],
  ])("%s", async (_, title, taken, result) => {
    const save = vi.fn(async () => {});
    const ref = { root: R, relPath: "Docs/Plan.md" };
    openDocument(ref);
    expect(await renameNoteByTitle(qc, R, ref, title, ["Docs/Plan.md", ...taken], save)).toBe(result);
    expect(data.renameNote).toHaveBeenCalledTimes(result === "renamed" ? 1 : 0);
    expect(save).toHaveBeenCalledTimes(result === "taken" ? 0 : 1);
  });

  it("a pending draft's name is taken too; a rename moves the tab with its pin into place", async () => {
    openNewNote(R, [], { name: "Draft", folder: "Docs" });
    const ref = { root: R, relPath: "Docs/Plan.md" };
    openDocument(ref);
    openDocument({ root: R, relPath: "z.md" });
    togglePin(ref);
    expect(await renameNoteByTitle(qc, R, ref, "Draft", ["Docs/Plan.md"])).toBe("taken");
    expect(await renameNoteByTitle(qc, R, ref, "Plan: v2", ["Docs/Plan.md"])).toBe("renamed");
    expect(data.renameNote.mock.calls[0].slice(1)).toEqual([R, { from: "Docs/Plan.md", to: "Docs/Plan v2.md" }]);
    expect(tabs()).toEqual(["Docs/Plan v2.md", "Docs/Draft.md", "z.md"]);
    expect(getTabsState().pins).toEqual([docKey({ root: R, relPath: "Docs/Plan v2.md" })]);
    expect(getTabsState().docs.active?.relPath).toBe("Docs/Plan v2.md");
  });
});

describe("renaming a text file through its title", () => {
  it.each([
    ["a clean title keeps the old extension", "Docs/log.txt", "Week: 2", [], "renamed", "Docs/Week 2.txt"],
    ["only the last extension is the extension", "notes.old.txt", "new", [], "renamed", "new.txt"],
    ["a name without an extension stays without one", "Docs/.env", "prod", [], "renamed", "Docs/prod"],
    ["the same title does nothing", "Docs/log.txt", " log ", [], "same", null],
    ["a taken name is refused", "Docs/log.txt", "Other", ["Docs/other.md", "Docs/Other.txt"], "taken", null],
    ["the name in another folder is free", "Docs/log.txt", "Other", ["Other.txt"], "renamed", "Docs/Other.txt"],
  ])("%s", async (_case, relPath, title, taken, result, to) => {
    const ref = { root: R, relPath };
    openDocument(ref);
    expect(await renameFileByTitle(qc, R, ref, title, [relPath, ...taken])).toBe(result);
    expect(data.renameFile.mock.calls.map((c) => c[2])).toEqual(to ? [{ from: relPath, to }] : []);
    expect(tabs()).toEqual([to ?? relPath]);
  });
});

describe("files dropped from the system", () => {
  const file = (name: string, text = "") => ({ name, text: async () => text, arrayBuffer: async () => new ArrayBuffer(0) });

  it("Markdown files become notes with the file's text, others are imported, and the first one opens", async () => {
    data.createNote.mockImplementation(async (_q, _r, { name }) => ({ relPath: `${name}.md`, name, modifiedMs: 1, downloaded: true }));
    data.importFiles.mockResolvedValue(["pic.png", "doc.pdf"]);
    const paths = await importDroppedFiles(qc, R, [file("pic.png"), file("Idea.MDX", "body"), file("doc.pdf")]);
    expect(paths).toEqual(["pic.png", "Idea.md", "doc.pdf"]);
    expect(data.importFiles.mock.calls[0][2].files.map((f: { name: string }) => f.name)).toEqual(["pic.png", "doc.pdf"]);
    const saved = data.saveNote.mock.calls[0][2];
    expect([saved.relPath, saved.markdownBody, saved.meta.title]).toEqual(["Idea.md", "body", "Idea"]);
    expect(tabs()).toEqual(["pic.png"]);
  });

  it.each([
    ["no note in the editor", null, { root: R, folder: "", open: true }],
    ["a note of the root", { root: R, relPath: "Plan.md" }, { root: R, folder: "_files", open: false }],
    ["a note of a joined folder", { root: "/other", relPath: "Docs/Deep/Plan.md" }, { root: "/other", folder: "Docs/Deep/_files", open: false }],
  ])("with %s the drop goes to %j", (_case, inEditor, expected) => {
    expect(dropDestination(R, inEditor, "_files")).toEqual(expected);
  });

  it("into a note's attachment folder, notes are created and files imported there, and nothing opens", async () => {
    data.createNote.mockImplementation(async (_q, _r, { name, parentRelPath }) => ({
      relPath: `${parentRelPath.replace(/\.md$/, "")}/${name}.md`,
      name,
    }));
    data.importFiles.mockResolvedValue(["Docs/_files/pic.png"]);
    openDocument({ root: R, relPath: "Docs/Plan.md" });
    const paths = await importDroppedFiles(qc, R, [file("Idea.md", "body"), file("pic.png")], { folder: "Docs/_files", open: false });
    expect(paths).toEqual(["Docs/_files/Idea.md", "Docs/_files/pic.png"]);
    expect(data.createNote.mock.calls[0][2]).toEqual({ name: "Idea", parentRelPath: "Docs/_files.md" });
    expect(data.importFiles.mock.calls[0][2].destDir).toBe("Docs/_files");
    expect(tabs()).toEqual(["Docs/Plan.md"]);
  });
});
