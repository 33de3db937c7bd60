// An in-memory workspace for tests: the workspace API over a map of text files per root.
import { textToBase64 } from "@/lib/workspace/api/base64";
import type { FileData, WorkspaceApi } from "@/lib/workspace/api/types";

export interface FakeWorkspace {
  /** Text files by root, then relPath. */
  files: Map<string, Map<string, string>>;
  reads: Array<{ root: string; relPath: string }>;
  writes: Array<{ root: string; relPath: string; text: string }>;
  /** Roots whose reads, writes and listings all fail. */
  unreachable: Set<string>;
  /** Roots whose writes fail. */
  readOnly: Set<string>;
  put(root: string, relPath: string, text: string): void;
  text(root: string, relPath: string): string | undefined;
  api(root: string): WorkspaceApi;
  reset(): void;
}

export function createFakeWorkspace(): FakeWorkspace {
  const fake: FakeWorkspace = {
    files: new Map(),
    reads: [],
    writes: [],
    unreachable: new Set(),
    readOnly: new Set(),
    put(root, relPath, text) {
      let m = fake.files.get(root);
      if (!m) fake.files.set(root, (m = new Map()));
      m.set(relPath, text);
    },
    text: (root, relPath) => fake.files.get(root)?.get(relPath),
    reset() {
      fake.files.clear();
      fake.reads.length = 0;
      fake.writes.length = 0;
      fake.unreachable.clear();
      fake.readOnly.clear();
    },
    api(root) {
      const down = () => {
        if (fake.unreachable.has(root)) throw new Error("bridge 503: unreachable");
      };
      const missing = async () => {
        throw new Error("not supported by the fake");
      };
      const api: WorkspaceApi = {
        listNotes: async () => {
          down();
          return [];
        },
        readFileData: async (relPath): Promise<FileData> => {
          fake.reads.push({ root, relPath });
          down();
          const text = fake.text(root, relPath);
          if (text === undefined) throw new Error(`No such file or directory (os error 2)`);
          const base64 = textToBase64(text);
          return { relPath, name: relPath.split("/").pop() ?? relPath, mime: "application/json", size: text.length, base64 };
        },
        writeTextFile: async (relPath, text) => {
          down();
          if (fake.readOnly.has(root)) throw new Error("Permission denied (os error 13)");
          fake.writes.push({ root, relPath, text });
          fake.put(root, relPath, text);
        },
        scan: missing,
        downloadNote: missing,
        revealPath: missing,
        openExternal: missing,
        previewFileUrl: missing,
        readNote: missing,
        saveNote: missing,
        createNote: missing,
        deleteNote: missing,
        renameNote: missing,
        listFiles: missing,
        listFolders: missing,
        writeBinaryFile: missing,
        deleteFile: missing,
        renameFile: missing,
        createFolder: missing,
        renameFolder: missing,
        deleteFolder: missing,
      };
      return api;
    },
  };
  return fake;
}

/** The text of an envelope as another device would write it. */
export function envelopeText(updatedAt: number, data: unknown, extra: Record<string, unknown> = {}): string {
  return `${JSON.stringify({ version: 1, updatedAt, device: "web", data, ...extra }, null, 2)}\n`;
}
