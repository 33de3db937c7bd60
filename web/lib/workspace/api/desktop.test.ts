import { afterEach, describe, expect, it } from "vitest";

import { installFakeShell } from "@/lib/client/testing";
import { desktopWorkspaceApi } from "./desktop";

afterEach(() => {
  delete window.__ORVANE__;
});

const root = "/home/me/Notes";

/** A shell whose note_create refuses the paths in `taken` as the back end does, and fails otherwise with `other`. */
function creationShell(taken: Set<string>, other?: (relPath: string) => string | undefined) {
  return installFakeShell(async (cmd, args) => {
    if (cmd !== "note_create") return null;
    const { relPath } = args as { relPath: string };
    const error = other?.(relPath);
    if (error) throw error;
    if (taken.has(relPath)) throw `note already exists: ${relPath}`;
    taken.add(relPath);
    return null;
  });
}

const created = (calls: Array<{ cmd: string; args?: object }>) =>
  calls.filter((c) => c.cmd === "note_create").map((c) => (c.args as { relPath: string }).relPath);

describe("desktop note creation", () => {
  it("numbers past taken names and titles the note by the name used", async () => {
    const fake = creationShell(new Set(["Projects/Plan/Idea.md", "Projects/Plan/Idea 2.md"]));
    const entry = await desktopWorkspaceApi(root).createNote(" Idea? ", "Projects/Plan.md");
    expect(entry).toEqual({ relPath: "Projects/Plan/Idea 3.md", name: "Idea 3", modifiedMs: expect.any(Number), downloaded: true });
    expect(created(fake.calls)).toEqual(["Projects/Plan/Idea.md", "Projects/Plan/Idea 2.md", "Projects/Plan/Idea 3.md"]);
    const last = fake.calls.at(-1)!.args as { root: string; markdown: string; sidecar: string };
    expect(last.root).toBe(root);
    expect(last.markdown).toMatch(/^---\nid: .+\ntitle: Idea 3\ncreated: .+\nupdated: .+\n---\n\n$/);
    expect(JSON.parse(last.sidecar)).toMatchObject({ blocks: [] });
  });

  it("gives up after fifty taken names with the fiftieth refusal", async () => {
    const taken = new Set(Array.from({ length: 60 }, (_, i) => (i === 0 ? "Untitled.md" : `Untitled ${i + 1}.md`)));
    const fake = creationShell(taken);
    await expect(desktopWorkspaceApi(root).createNote("Untitled")).rejects.toThrow(new Error("note already exists: Untitled 50.md"));
    expect(created(fake.calls)).toHaveLength(50);
  });

  it.each([["invalid path: parent-dir traversal not allowed"], ["Permission denied (os error 13)"], ["No space left on device (os error 28)"]])(
    "stops at the first failure that is not a taken name: %s",
    async (message) => {
      const fake = creationShell(new Set(["Untitled.md"]), (p) => (p === "Untitled 2.md" ? message : undefined));
      await expect(desktopWorkspaceApi(root).createNote("Untitled")).rejects.toThrow(new Error(message));
      expect(created(fake.calls)).toEqual(["Untitled.md", "Untitled 2.md"]);
    },
  );
});

describe("desktop operations", () => {
  it("call one command each with the root and their arguments", async () => {
    const fake = installFakeShell(async () => null);
    const api = desktopWorkspaceApi(root);
    await api.downloadNote("a.md");
    await api.deleteNote("a.md");
    await api.renameNote("a.md", "b.md");
    await api.writeTextFile("t.txt", "é");
    await api.writeBinaryFile("b.bin", "AAE=");
    await api.deleteFile("t.txt");
    await api.renameFile("t.txt", "u.txt");
    await api.createFolder("F");
    await api.renameFolder("F", "G");
    await api.deleteFolder("G");
    await api.saveNote({ relPath: "n.md", meta: { title: "N" }, markdownBody: "body\n", blocks: null });
    expect(fake.calls.map((c) => [c.cmd, c.args])).toEqual([
      ["note_download", { root, relPath: "a.md" }],
      ["note_delete", { root, relPath: "a.md" }],
      ["note_rename", { root, from: "a.md", to: "b.md" }],
      ["file_write", { root, relPath: "t.txt", base64: "w6k=" }],
      ["file_write", { root, relPath: "b.bin", base64: "AAE=" }],
      ["file_delete", { root, relPath: "t.txt" }],
      ["file_rename", { root, from: "t.txt", to: "u.txt" }],
      ["folder_create", { root, relPath: "F" }],
      ["folder_rename", { root, from: "F", to: "G" }],
      ["folder_delete", { root, relPath: "G" }],
      ["note_write", { root, relPath: "n.md", markdown: "---\ntitle: N\n---\n\nbody\n", sidecar: expect.stringContaining('"blocks":[]') }],
    ]);
  });

  it("complete what the commands answer", async () => {
    installFakeShell(async (cmd) => {
      switch (cmd) {
        case "note_read":
          return { markdown: "no front matter\n", sidecar: null };
        case "workspace_list_files":
          return [
            { relPath: "old.png", modifiedMs: 1, size: 3, downloaded: true },
            { relPath: "new/Doc.DOCX", modifiedMs: 9, size: 4, downloaded: true },
          ];
        case "file_read":
          return "QUI=";
        case "preview_register":
          return "orvpreview://localhost/x";
        default:
          return null;
      }
    });
    const api = desktopWorkspaceApi(root);
    const note = await api.readNote("Dir/My note.md");
    expect([note.relPath, note.name, note.meta.title, note.markdownBody, note.blocks]).toEqual([
      "Dir/My note.md",
      "My note",
      "My note",
      "no front matter\n",
      null,
    ]);
    expect((await api.listFiles()).map((f) => [f.relPath, f.kind, f.ext])).toEqual([
      ["new/Doc.DOCX", "docx", "docx"],
      ["old.png", "image", "png"],
    ]);
    expect(await api.readFileData("x/a.txt")).toEqual({ relPath: "x/a.txt", name: "a.txt", mime: "text/plain", size: 2, base64: "QUI=" });
    expect(await api.previewFileUrl("x")).toBe("orvpreview://localhost/x");
  });

  it("reject with an Error carrying the command's message", async () => {
    installFakeShell(async () => {
      throw "target already exists: b.txt";
    });
    const error = await desktopWorkspaceApi(root)
      .renameFile("a.txt", "b.txt")
      .catch((e: unknown) => e);
    expect(error).toBeInstanceOf(Error);
    expect((error as Error).message).toBe("target already exists: b.txt");
  });
});
