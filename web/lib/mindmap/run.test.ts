// Links inside the maps of every open workspace follow the link maintenance's moves.
import { QueryClient } from "@tanstack/react-query";
import { beforeEach, describe, expect, it, vi } from "vitest";

import { fake } from "@/lib/workspace/data/testing";
import { followMoves, rewriteLinksAfterMoves, WORKSPACE_TABS_KEY, writeFile } from "@/lib/workspace";

import { listenToMindmapWrites, type MindmapDocument, mindmapRevision, onMindmapWrite, packXmind, rewriteMindmapRefsAfterMoves, trackMindmapFiles, unpackXmind } from ".";

vi.mock("@/lib/workspace/api", async () => (await import("@/lib/workspace/data/testing")).fakeApiModule());

const A = "/ws/a";
const B = "/ws/b";

// as the mind maps register it in the window
trackMindmapFiles();

const linking = (root: string, relPath: string): MindmapDocument => ({
  sheets: [
    {
      id: "s",
      title: "S",
      structure: "logic-right",
      relationships: [],
      extra: {},
      root: { id: "r", title: "R", children: [{ id: "t", title: "T", children: [], refs: [{ kind: "note", root, relPath }] }] },
    },
  ],
  activeSheetId: "s",
});

describe("links inside maps after moves", () => {
  beforeEach(() => {
    fake.reset();
    localStorage.clear();
  });

  it("a note renamed in one workspace is followed by maps of every open workspace; a damaged map is left as it is", async () => {
    localStorage.setItem(WORKSPACE_TABS_KEY, JSON.stringify([A, B]));
    fake.addNote(A, "Old.md", "body");
    fake.addFile(A, "here.xmind", await packXmind(linking(A, "Old.md"), [{ name: "resources/p.png", bytes: new Uint8Array([1, 2]) }]));
    fake.addFile(B, "there.xmind", await packXmind(linking(`${A}/`, "old.md")));
    const unrelated = await packXmind(linking(B, "Old.md"));
    fake.addFile(B, "unrelated.xmind", unrelated);
    const damaged = btoa("PK not really");
    fake.addFile(B, "damaged.xmind", damaged);
    const written: string[] = [];
    const offWrites = onMindmapWrite((w) => written.push(`${w.root}:${w.relPath}`));
    const off = followMoves((qc, moves) => rewriteMindmapRefsAfterMoves(qc, moves));
    await rewriteLinksAfterMoves(new QueryClient(), A, [{ from: "Old.md", to: "Docs/New.md" }]);
    off();
    offWrites();
    expect(written.sort()).toEqual([`${A}:here.xmind`, `${B}:there.xmind`]);
    const here = await unpackXmind(fake.root(A).files.get("here.xmind")!);
    expect(here.doc.sheets[0].root.children[0].refs).toEqual([{ kind: "note", root: A, relPath: "Docs/New.md" }]);
    expect(here.extras).toEqual([{ name: "resources/p.png", bytes: new Uint8Array([1, 2]) }]);
    expect(fake.root(B).files.get("unrelated.xmind")).toBe(unrelated);
    expect(fake.root(B).files.get("damaged.xmind")).toBe(damaged);
  });

  it("a move to another workspace takes the link there", async () => {
    fake.addFile(A, "m.xmind", await packXmind(linking(A, "x/pic.png")));
    const r = await rewriteMindmapRefsAfterMoves(new QueryClient(), [{ fromRoot: A, from: "x/pic.png", toRoot: B, to: "pic.png" }], [A]);
    expect(r).toEqual({ files: 1, references: 1 });
    const { doc } = await unpackXmind(fake.root(A).files.get("m.xmind")!);
    expect(doc.sheets[0].root.children[0].refs).toEqual([{ kind: "note", root: B, relPath: "pic.png" }]);
  });
});

describe("the listener of mind-map writes", () => {
  it("counts each map's writes, whatever form its root is written in", async () => {
    const off = listenToMindmapWrites();
    const qc = new QueryClient();
    await writeFile(qc, A, { relPath: "m.xmind", base64: "AAAA" });
    await writeFile(qc, `${A}/`, { relPath: "m.xmind", base64: "AAAA" });
    await writeFile(qc, A, { relPath: "n.png", base64: "AAAA" });
    off();
    await writeFile(qc, A, { relPath: "m.xmind", base64: "AAAA" });
    expect([mindmapRevision(A, "m.xmind"), mindmapRevision(A, "n.png")]).toEqual([2, 0]);
  });
});
