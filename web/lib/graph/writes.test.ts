import { describe, expect, it, vi } from "vitest";

import { bindExtractedInstances, bindingCandidates } from "./binding";
import { editLogEntries, newInvocationId, objectEditHistory, writeEditLog } from "./editLog";
import { emptyObjectType } from "./objectTypes";
import { followSourceChange, type SourceFollowerClient } from "./sourceFollower";

const src = (ref: string) => ({ kind: "note" as const, ref, title: "" });

function followerClient(refs: string[] = [], markers: string[] = []) {
  const calls: unknown[][] = [];
  const client: SourceFollowerClient = {
    renameOntologySource: async (...a) => void calls.push(["rename", ...a]),
    removeOntologySource: async (...a) => void calls.push(["remove", ...a]),
    ontologyGraph: async () => ({
      nodes: refs.map((ref, i) => ({ id: `n${i}`, kind: "object", name: "", type: "", objectType: "", inferredTypes: [], sources: [src(ref)] })),
      edges: [],
    }),
    listAnalyzedDocs: async (_root, kind) => (kind === "ontology" ? markers.map((relPath) => ({ relPath, token: "t", at: "" })) : []),
  };
  return { client, calls };
}

describe("the ontology's sources follow the tree", () => {
  it("renames per file and removes files and folders of the main workspace only", async () => {
    const { client, calls } = followerClient();
    const cases = [
      [{ type: "rename", root: "/w/", from: "a.md", to: "b/a.md" }, "renamed"],
      [{ type: "delete", root: "/w", relPath: "gone.pdf" }, "removed"],
      [{ type: "deleteFolder", root: "/w", folder: "projects" }, "removed"],
      [{ type: "delete", root: "/other", relPath: "x.md" }, null],
    ] as const;
    for (const [change, done] of cases) expect(await followSourceChange(client, "/w", change)).toBe(done);
    expect(calls).toEqual([
      ["rename", "/w", "", "a.md", "b/a.md"],
      ["remove", "/w", "", "gone.pdf", false],
      ["remove", "/w", "", "projects", true],
    ]);
  });

  it("passes a folder rename on as one rename per known document under it", async () => {
    const { client, calls } = followerClient(["notes/a.md", "notes/x/b.md", "notes-old/c.md", "notes/a.md"], ["notes/unlinked.md"]);
    expect(await followSourceChange(client, "/w", { type: "renameFolder", root: "/w", from: "notes", to: "archive" })).toBe("renamed");
    expect(calls).toEqual([
      ["rename", "/w", "", "notes/a.md", "archive/a.md"],
      ["rename", "/w", "", "notes/unlinked.md", "archive/unlinked.md"],
      ["rename", "/w", "", "notes/x/b.md", "archive/x/b.md"],
    ]);
  });

  it("ignores failing calls", async () => {
    const { client } = followerClient();
    client.removeOntologySource = () => Promise.reject(new Error("graph db not open"));
    client.ontologyGraph = () => Promise.reject(new Error("down"));
    expect(await followSourceChange(client, "/w", { type: "delete", root: "/w", relPath: "a.md" })).toBe("removed");
    expect(await followSourceChange(client, "/w", { type: "renameFolder", root: "/w", from: "n", to: "m" })).toBe(null);
  });
});

describe("automatic binding", () => {
  const pump = { ...emptyObjectType(), apiName: " Pump ", primaryKey: "serial" };
  const valve = { ...emptyObjectType(), apiName: "Valve", primaryKey: "" };
  const node = (id: string, kind: string, name: string, type: string) => ({ id, kind, name, type });

  it("binds objects whose type names an object type, keyed by the trimmed name", () => {
    expect(
      bindingCandidates(
        [pump, valve],
        [node("obj:p", "object", "  P-1 ", "pump"), node("obj:v", "object", "V", " VALVE "), node("act:p", "activity", "Run", "Pump"), node("obj:blank", "object", " ", "Pump"), node("obj:o", "object", "O", "Other")],
      ),
    ).toEqual([
      { id: "obj:p", objectType: " Pump ", primaryKey: "P-1", props: { serial: "P-1" } },
      { id: "obj:v", objectType: "Valve", primaryKey: "V", props: {} },
    ]);
  });

  it("reads schema and graph, binds, and swallows failures", async () => {
    const bindInstances = vi.fn(async () => ({ bound: 1 }));
    const client = {
      open: vi.fn(async () => ({}) as never),
      ontologySchema: async () => ({ objectTypes: [pump] }),
      ontologyGraph: async () => ({ nodes: [{ ...node("obj:p", "object", "P", "Pump"), objectType: "", inferredTypes: [], sources: [] }], edges: [] }),
      bindInstances,
    };
    expect(await bindExtractedInstances(client as never, "")).toEqual({ bound: 0 });
    expect(await bindExtractedInstances(client as never, "/w")).toEqual({ bound: 1 });
    expect(bindInstances).toHaveBeenCalledWith("/w", [{ id: "obj:p", objectType: " Pump ", primaryKey: "P", props: { serial: "P" } }]);
    bindInstances.mockRejectedValueOnce(new Error("bind failed: x"));
    expect(await bindExtractedInstances(client as never, "/w")).toEqual({ bound: 0 });
  });
});

describe("the edit log", () => {
  it("writes one entry per affected object under one invocation", async () => {
    const at = new Date("2026-05-01T10:00:00.000Z");
    expect(editLogEntries([{ id: "obj:a", op: "createObject" }, { id: "obj:b", op: "deleteObject" }], { action: "retire", objectType: "Pump" }, "inv", at)).toEqual([
      { id: "inv:0", at: "2026-05-01T10:00:00.000Z", invocation: "inv", action: "retire", objectType: "Pump", op: "createObject", targetId: "obj:a" },
      { id: "inv:1", at: "2026-05-01T10:00:00.000Z", invocation: "inv", action: "retire", objectType: "Pump", op: "deleteObject", targetId: "obj:b" },
    ]);
    const appendEditLog = vi.fn(async () => ({ appended: 1 }));
    const client = { appendEditLog, listEditLog: async () => [] };
    await writeEditLog(client, "/w", [], { action: "a", objectType: "T" });
    expect(appendEditLog).not.toHaveBeenCalled();
    appendEditLog.mockRejectedValueOnce(new Error("edit-log append failed: x"));
    await expect(writeEditLog(client, "/w", [{ id: "obj:a", op: "modifyObject" }], { action: "a", objectType: "T" })).resolves.toBeUndefined();
  });

  it("makes an invocation id without randomUUID", () => {
    vi.stubGlobal("crypto", {});
    try {
      expect(newInvocationId(36 ** 3, () => 0.5)).toBe("inv-1000-i");
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it("answers the history text with the clamped limit", async () => {
    const entries = [{ id: "i:0", at: "t", invocation: "i", action: "a", objectType: "T", op: "modifyObject", targetId: "obj:a" }];
    const listEditLog = vi.fn(async () => entries);
    const client = { listEditLog, appendEditLog: async () => ({ appended: 0 }) };
    expect(await objectEditHistory(client, "/w", { objectId: "obj:a", limit: 9000 })).toBe(`1 edit(s) for "obj:a"\n${JSON.stringify(entries)}`);
    expect(await objectEditHistory(client, "/w", { limit: -1 })).toBe(`1 edit(s)\n${JSON.stringify(entries)}`);
    expect(listEditLog.mock.calls).toEqual([
      ["/w", "obj:a", 500],
      ["/w", "", 50],
    ]);
  });
});
