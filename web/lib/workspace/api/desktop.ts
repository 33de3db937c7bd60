// The workspace API over the desktop back end: one command per operation, the command's error
// message being the operation's error.
import type { CommandArgs, CommandName } from "@/lib/commands.generated";
import { errorText, invoke } from "@/lib/client";
import { noteStem, readNote, serializeNote } from "../note";
import { base64ToBytes, textToBase64 } from "./base64";
import { createInSeries } from "./create";
import { fileData, fileEntry, newestFirst, type RawFileEntry } from "./entries";
import { type LinkIndexPage, type NoteDigestPage, readLinkIndexPages } from "./linkPages";
import type { NoteEntry, ScanEntry, TextSearchHit, WorkspaceApi } from "./types";

/** The error of a taken name that moves note creation on to the next candidate. */
export const NOTE_EXISTS_PREFIX = "note already exists: ";

async function call<R, N extends CommandName>(cmd: N, args: CommandArgs[N]): Promise<R> {
  try {
    return await (invoke as (c: N, a: CommandArgs[N]) => Promise<R>)(cmd, args);
  } catch (error) {
    // Commands answer a plain message string; callers get an Error carrying it.
    throw error instanceof Error ? error : new Error(errorText(error));
  }
}

export function desktopWorkspaceApi(root: string): WorkspaceApi {
  const at = (relPath: string) => ({ root, relPath });
  const move = (from: string, to: string) => ({ root, from, to });
  return {
    listNotes: () => call<NoteEntry[], "workspace_list_notes">("workspace_list_notes", { root }),
    scan: () => call<ScanEntry[], "workspace_scan">("workspace_scan", { root }),
    scanNaming: (names) => call<ScanEntry[], "workspace_scan_naming">("workspace_scan_naming", { root, names: [...names] }),
    searchText: (query, limit) => call<TextSearchHit[], "workspace_search">("workspace_search", { root, query, limit }),
    linkIndex: () => readLinkIndexPages((offset, limit) => call<LinkIndexPage, "link_index_page">("link_index_page", { root, offset, limit })),
    noteDigest: () => readLinkIndexPages((offset, limit) => call<NoteDigestPage, "link_index_digest">("link_index_digest", { root, offset, limit })),
    downloadNote: async (relPath) => {
      await call("note_download", at(relPath));
    },
    revealPath: async (relPath) => {
      await call("reveal_path", at(relPath));
    },
    openExternal: async (relPath) => {
      await call("open_external", at(relPath));
    },
    previewFileUrl: (relPath) => call<string | null, "preview_register">("preview_register", at(relPath)),
    readNote: async (relPath) => {
      const { markdown, sidecar } = await call<{ markdown: string; sidecar: string | null }, "note_read">("note_read", at(relPath));
      return readNote(relPath, noteStem(relPath), markdown, sidecar ?? null);
    },
    saveNote: async (note) => {
      const { markdown, sidecar } = serializeNote(note);
      await call("note_write", { root, relPath: note.relPath, markdown, sidecar });
    },
    createNote: (title, parent) =>
      createInSeries(
        title,
        parent,
        async (relPath, content) => {
          await call("note_create", { root, relPath, ...content });
        },
        (error) => errorText(error).startsWith(NOTE_EXISTS_PREFIX),
      ),
    deleteNote: async (relPath) => {
      await call("note_delete", at(relPath));
    },
    renameNote: async (from, to) => {
      await call("note_rename", move(from, to));
    },
    listFiles: async () => {
      const raw = await call<RawFileEntry[], "workspace_list_files">("workspace_list_files", { root });
      return newestFirst(raw.map((r) => fileEntry(r)));
    },
    listFolders: () => call<string[], "workspace_list_folders">("workspace_list_folders", { root }),
    readFileData: async (relPath) => fileData(relPath, await call<string, "file_read">("file_read", at(relPath))),
    readFileRange: async (relPath, begin, end) => {
      const { base64, size } = await call<{ base64: string; size: number }, "file_read_range">("file_read_range", {
        ...at(relPath),
        offset: begin,
        length: Math.max(0, end - begin),
      });
      return { bytes: base64ToBytes(base64), size };
    },
    writeBinaryFile: async (relPath, base64) => {
      await call("file_write", { root, relPath, base64 });
    },
    writeTextFile: async (relPath, text) => {
      await call("file_write", { root, relPath, base64: textToBase64(text) });
    },
    deleteFile: async (relPath) => {
      await call("file_delete", at(relPath));
    },
    renameFile: async (from, to) => {
      await call("file_rename", move(from, to));
    },
    createFolder: async (relPath) => {
      await call("folder_create", at(relPath));
    },
    renameFolder: async (from, to) => {
      await call("folder_rename", move(from, to));
    },
    deleteFolder: async (relPath) => {
      await call("folder_delete", at(relPath));
    },
  };
}
