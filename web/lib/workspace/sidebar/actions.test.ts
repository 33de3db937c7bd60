// The tree's renames carried out: a note renamed in the tree has its links rewritten before the
// listings are refreshed, once, at the end.
import { QueryClient, QueryObserver } from "@tanstack/react-query";
import { beforeEach, describe, expect, it, vi } from "vitest";

import { workspaceKeys as keys } from "../data/keys";
import { workspaceQueries } from "../data/queries";
import { fake } from "../data/testing";
import { runSteps } from "./actions";

vi.mock("../api", async () => (await import("../data/testing")).fakeApiModule());

const R = "/ws";
let qc: QueryClient;
beforeEach(() => {
  fake.reset();
  qc = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  fake.addNote(R, "Old.md", "I am old");
  fake.addNote(R, "a.md", "see [[Old]]");
});

describe("a note renamed in the tree", () => {
  it.each([
    ["a note links to it", "see [[Old]]", "see [[New]]"],
    ["no note links to it", "nothing", "nothing"],
  ])("when %s: the scan comes before the listings' one refresh, at the end", async (_case, text, after) => {
    fake.root(R).notes.get("a.md")!.markdownBody = text;
    const observer = new QueryObserver(qc, workspaceQueries.noteList(R));
    const stop = observer.subscribe(() => {});
    await vi.waitFor(() => expect(qc.getQueryState(keys.noteList(R))?.status).toBe("success"));
    fake.calls.length = 0;
    await runSteps(qc, R, R, [{ kind: "note", from: "Old.md", to: "New.md" }]);
    await vi.waitFor(() => expect(qc.getQueryState(keys.noteList(R))?.fetchStatus).toBe("idle"));
    const ops = fake.calls.map((c) => c.op).filter((op) => ["renameNote", "scan", "listNotes", "saveNote"].includes(op));
    expect(ops.filter((op) => op !== "saveNote")).toEqual(["renameNote", "scan", "listNotes"]);
    expect(ops.indexOf("listNotes")).toBe(ops.length - 1);
    expect(fake.root(R).notes.get("a.md")!.markdownBody).toBe(after);
    expect(
      qc
        .getQueryData<{ relPath: string }[]>(keys.noteList(R))
        ?.map((n) => n.relPath)
        .sort(),
    ).toEqual(["New.md", "a.md"]);
    stop();
  });
});
