// Link maintenance over a workspace: which notes are read and saved, what they are saved with,
// and what the cache and the open editors get afterwards.
import { readFileSync } from "node:fs";
import { join } from "node:path";

import { QueryClient } from "@tanstack/react-query";
import { beforeEach, describe, expect, it, vi } from "vitest";

import { workspaceKeys as keys } from "../data/keys";
import { fake } from "../data/testing";
import { ownWritesRunning } from "../data/selfWrite";
import { registerOpenNoteEditor } from "./openEditors";
import { moveMap } from "./rewrite";
import { mayNameMoved, movedNames, rewriteLinksAfterMoves } from "./run";
import { registerNoteSeal } from "../data/seal";
import { SECRET_SEAL } from "@/lib/secret";

vi.mock("../api", async () => (await import("../data/testing")).fakeApiModule());

// secret notes are sealed once their feature registers its seal, as it does in the window
registerNoteSeal(SECRET_SEAL);

const R = "/ws";
const saved = () => fake.calls.filter((c) => c.op === "saveNote").map((c) => (c.args[0] as { relPath: string }).relPath);
const body = (relPath: string) => fake.root(R).notes.get(relPath)?.markdownBody;

let qc: QueryClient;
function seed() {
  fake.reset();
  qc = new QueryClient();
  fake.addNote(R, "Old.md", "I am old");
  fake.addNote(R, "a/n.md", "![](x.png) and [[Old]]");
  fake.addNote(R, "b/m.md", "see [o](../Old.md#top)");
  fake.addNote(R, "c/quiet.md", "nothing here about the old one");
}
beforeEach(seed);

describe("link maintenance", () => {
  it("saves only the notes whose links change, meta as it stood and blocks empty when there were none", async () => {
    const before = fake.root(R).notes.get("a/n.md")!.meta;
    expect(await rewriteLinksAfterMoves(qc, R, [{ from: "Old.md", to: "New.md" }])).toBe(2);
    expect(saved().sort()).toEqual(["a/n.md", "b/m.md"]);
    expect(body("a/n.md")).toBe("![](x.png) and [[New]]");
    expect(body("b/m.md")).toBe("see [o](New.md#top)");
    expect(body("c/quiet.md")).toBe("nothing here about the old one");
    const n = fake.calls.find((c) => c.op === "saveNote" && (c.args[0] as { relPath: string }).relPath === "a/n.md")!.args[0];
    expect(n).toMatchObject({ meta: before, blocks: [] });
    // notes whose text names "old" are read (Old.md by its title), those that link nowhere left
    expect(
      fake.calls
        .filter((c) => c.op === "readNote")
        .map((c) => c.args[0])
        .sort(),
    ).toEqual(["Old.md", "a/n.md", "b/m.md", "c/quiet.md"]);
  });

  it("reads and saves many notes a request where the back end can, with the same results; a note's failure skips only it", async () => {
    for (let i = 0; i < 40; i++) fake.addNote(R, `many/${i}.md`, i % 2 ? `[[Old]] ${i}` : `about old ${i}`);
    const perNote = await rewriteLinksAfterMoves(qc, R, [{ from: "Old.md", to: "New.md" }]);
    const texts = [...fake.root(R).notes].map(([p, n]) => [p, n.markdownBody]);
    const oneByOne = saved().sort();

    seed();
    for (let i = 0; i < 40; i++) fake.addNote(R, `many/${i}.md`, i % 2 ? `[[Old]] ${i}` : `about old ${i}`);
    fake.batch = true;
    expect(await rewriteLinksAfterMoves(qc, R, [{ from: "Old.md", to: "New.md" }])).toBe(perNote);
    expect([...fake.root(R).notes].map(([p, n]) => [p, n.markdownBody])).toEqual(texts);
    expect(saved().sort()).toEqual(oneByOne);
    // 44 candidates (every note names "old"), 22 heard while the scan streams (one batch of 16
    // read at once), the rest in batches of 16 at the least: three reads; the 22 notes that
    // change saved 16 at the least a request: two saves
    const ops = fake.calls.map((c) => c.op);
    // the back end narrows the scan to the notes naming "old"
    expect(fake.calls.filter((c) => c.op === "scanNaming").map((c) => c.args[0])).toEqual([["old"]]);
    expect(ops).not.toContain("scan");
    expect(ops.filter((op) => op === "readNotes")).toHaveLength(3);
    expect(ops.filter((op) => op === "saveNotes")).toHaveLength(2);
    expect(fake.calls.filter((c) => c.op === "readNotes").map((c) => (c.args[0] as string[]).length)).toEqual([16, 16, 12]);

    // one note of a batch failing to save is the one not counted
    fake.failures.set("saveNote", "disk full");
    fake.addNote(R, "again.md", "[[New]]");
    expect(await rewriteLinksAfterMoves(qc, R, [{ from: "New.md", to: "Newer.md" }])).toBe(perNote);
  });

  it("rewrites the blocks a note has", async () => {
    const note = fake.root(R).notes.get("a/n.md")!;
    note.blocks = [{ type: "image", props: { url: "x.png" } }];
    await rewriteLinksAfterMoves(qc, R, [{ from: "a/x.png", to: "a/pics/x.png" }]);
    expect(body("a/n.md")).toBe("![](pics/x.png) and [[Old]]");
    expect(fake.root(R).notes.get("a/n.md")!.blocks).toEqual([{ type: "image", props: { url: "pics/x.png" } }]);
  });

  it("changes nothing when the notes cannot be listed, skips a note that cannot be read, and no moves do nothing", async () => {
    fake.failures.set("scan", "offline");
    expect(await rewriteLinksAfterMoves(qc, R, [{ from: "Old.md", to: "New.md" }])).toBe(0);
    expect(saved()).toEqual([]);

    fake.root(R).notes.delete("Old.md");
    fake.failures.set("readNote", "gone");
    expect(await rewriteLinksAfterMoves(qc, R, [{ from: "Old.md", to: "New.md" }])).toBe(1);

    fake.calls.length = 0;
    expect(await rewriteLinksAfterMoves(qc, R, [{ from: "Old.md", to: "old.md" }])).toBe(0);
    expect(fake.calls).toEqual([]);
  });

  it("writes nothing when the narrowed scan fails, also after the notes heard first were read", async () => {
    for (let i = 0; i < 40; i++) fake.addNote(R, `many/${i}.md`, `[[Old]] ${i}`);
    fake.batch = true;
    fake.failures.set("scanNaming", "bridge 500: the stream broke");
    expect(await rewriteLinksAfterMoves(qc, R, [{ from: "Old.md", to: "New.md" }])).toBe(0);
    const ops = fake.calls.map((c) => c.op);
    expect(ops).toContain("readNotes");
    expect(ops.filter((op) => op.startsWith("save"))).toEqual([]);
    expect(body("a/n.md")).toBe("![](x.png) and [[Old]]");
  });

  it("holds the watcher's refreshes for the echoes of its saves until it ends, also when the scan fails", async () => {
    const during: boolean[] = [];
    fake.gate = () => void during.push(ownWritesRunning());
    await rewriteLinksAfterMoves(qc, R, [{ from: "Old.md", to: "New.md" }]);
    expect(during.length).toBeGreaterThan(4);
    expect(during.every(Boolean)).toBe(true);
    expect(ownWritesRunning()).toBe(false);
    fake.failures.set("scan", "offline");
    await rewriteLinksAfterMoves(qc, R, [{ from: "Old.md", to: "New.md" }]);
    expect(ownWritesRunning()).toBe(false);
  });

  it("leaves secret notes alone", async () => {
    fake.root(R).notes.get("a/n.md")!.meta.extra = { secret: "v1" };
    expect(await rewriteLinksAfterMoves(qc, R, [{ from: "Old.md", to: "New.md" }])).toBe(1);
    expect(saved()).toEqual(["b/m.md"]);
  });

  it("refreshes the listings after a save, and replaces the cached documents of rewritten notes", async () => {
    qc.setQueryData(keys.noteList(R), []);
    qc.setQueryData(keys.linkIndex(R), { notes: {}, backlinks: {} });
    qc.setQueryData(keys.note(R, "b/m.md"), { relPath: "b/m.md", markdownBody: "stale" }, { updatedAt: 1 });
    await rewriteLinksAfterMoves(qc, R, [{ from: "Old.md", to: "New.md" }]);
    expect(qc.getQueryState(keys.noteList(R))?.isInvalidated).toBe(true);
    expect(qc.getQueryState(keys.linkIndex(R))?.isInvalidated).toBe(true);
    const doc = qc.getQueryState(keys.note(R, "b/m.md"));
    expect(doc?.data).toMatchObject({ relPath: "b/m.md", markdownBody: "see [o](New.md#top)", blocks: null });
    expect(doc?.dataUpdatedAt).toBeGreaterThan(1);
    // a note not cached is not put in the cache
    expect(qc.getQueryState(keys.note(R, "a/n.md"))).toBeUndefined();
  });

  it("saves open editors first (not one on a moved path); one that kept typing since keeps its document's load time", async () => {
    const order: string[] = [];
    fake.gate = (op) => void order.push(op);
    qc.setQueryData(keys.note(R, "a/n.md"), { relPath: "a/n.md", markdownBody: "old" }, { updatedAt: 1 });
    qc.setQueryData(keys.note(R, "b/m.md"), { relPath: "b/m.md", markdownBody: "old" }, { updatedAt: 1 });
    const taking = { flush: vi.fn(async () => void order.push("flush a")), rewritten: vi.fn(() => true) };
    const typing = { flush: vi.fn(async () => void order.push("flush b")), rewritten: vi.fn(() => false) };
    const other = { flush: vi.fn(async () => {}), rewritten: vi.fn(() => true) };
    const moved = { flush: vi.fn(async () => {}), rewritten: vi.fn(() => true) };
    const leave = [
      registerOpenNoteEditor({ root: R, relPath: "old.md", ...moved }),
      registerOpenNoteEditor({ root: `${R}/`, relPath: "a/n.md", ...taking }),
      registerOpenNoteEditor({ root: R, relPath: "b/m.md", ...typing }),
      registerOpenNoteEditor({ root: "/elsewhere", relPath: "a/n.md", ...other }),
    ];
    await rewriteLinksAfterMoves(qc, R, [{ from: "Old.md", to: "New.md" }]);
    leave.forEach((l) => l());
    expect(order.slice(0, 3)).toEqual(["flush a", "flush b", "scan"]);
    expect(other.flush).not.toHaveBeenCalled();
    // the editor still on the moved note's old path does not write it back there
    expect(moved.flush).not.toHaveBeenCalled();
    expect(other.rewritten).not.toHaveBeenCalled();
    expect(taking.rewritten).toHaveBeenCalledOnce();
    expect(qc.getQueryState(keys.note(R, "a/n.md"))?.dataUpdatedAt).toBeGreaterThan(1);
    expect(qc.getQueryState(keys.note(R, "b/m.md"))).toMatchObject({ dataUpdatedAt: 1, data: { markdownBody: "see [o](New.md#top)" } });
  });
});

describe("the look-up of notes that may name a moved path", () => {
  it.each([
    ["[[old]]", true],
    ["[x](OLD.md)", true],
    ["![](Cafe%CC%81%20Menu.png)", true],
    [`![[${"Café Menu.png".normalize("NFD")}]]`, true],
    ["[[ΟΔΟΣ]]", true],
    ["nothing", false],
    ["%ZZ %E2", false],
  ])("%j: %s", (text, found) => {
    const test = mayNameMoved(
      moveMap([
        { from: "a/Old.md", to: "b/Old.md" },
        { from: "Café Menu.png", to: "menu.png" },
        { from: "ΟΔΟΣ.md", to: "Road.md" },
      ]),
    );
    expect(test(text)).toBe(found);
  });
});

// The back end's narrowed scan runs the same table (src/workspace/naming_test.cpp): both must
// agree, the back end never stricter.
describe("the look-up on the table shared with the back end", () => {
  const table = JSON.parse(readFileSync(join(__dirname, "../../../../src/workspace/naming_cases.json"), "utf8")) as Array<{
    what: string;
    moves: Array<{ from: string; to: string }>;
    text: string;
    found: boolean;
    names: string[];
  }>;
  it.each(table)("$what", ({ moves, text, found, names }) => {
    expect(movedNames(moveMap(moves))).toEqual(names);
    expect(mayNameMoved(moveMap(moves))(text)).toBe(found);
  });
});
