// The host's answers for names written in notes: an audio link's file and an image embed's file.
// A name that is absolute, or climbs out of the workspace with "..", also once percent-decoded,
// resolves to nothing: names from notes never reach other files.
import type { QueryClient } from "@tanstack/react-query";

import type { FileData } from "../api/types";
import { fetchFileData } from "../data/queries";
import { decodeSegments, folderOf, isSafeWorkspacePath } from "./paths";

/** The contents of a file, as the editor and the viewers show them. */
export interface FileContents {
  base64: string;
  mime: string;
}

/** Reads a workspace path; throws when nothing is there. */
export type FileReader = (relPath: string) => Promise<FileData>;

/** The attachment folders when the settings name none. */
export const DEFAULT_EMBED_FOLDERS = ["_files", ".files"] as const;

/** A reader over the window's cache of file reads of `root`. */
export function workspaceFileReader(queryClient: QueryClient, root: string): FileReader {
  return (relPath) => fetchFileData(queryClient, root, relPath);
}

/** The first of `paths` that is safe and reads. */
async function firstReadable(read: FileReader, paths: readonly string[]): Promise<FileContents | null> {
  for (const path of paths) {
    if (!isSafeWorkspacePath(path)) continue;
    try {
      const data = await read(path);
      return { base64: data.base64, mime: data.mime };
    } catch {
      // the next one
    }
  }
  return null;
}

/** An audio link's file: `href` read as a workspace path, then once more with its segments percent-decoded. */
export function resolveAttachment(read: FileReader, href: string): Promise<FileContents | null> {
  const decoded = decodeSegments(href);
  return firstReadable(read, decoded !== href ? [href, decoded] : [href]);
}

/**
 * Where an embed's file is looked for, in order: for each attachment folder F, "<note's
 * folder>/F/<name>" and "<note path without .md>/F/<name>", each in NFC and then NFD, without
 * repeats. Unsafe names give none.
 */
export function embedCandidates(noteRelPath: string, name: string, folders: readonly string[] = DEFAULT_EMBED_FOLDERS): string[] {
  const file = name.trim();
  if (file === "" || !isSafeWorkspacePath(file)) return [];
  const dir = folderOf(noteRelPath);
  const own = noteRelPath.replace(/\.md$/i, "");
  const join = (...parts: string[]) => parts.filter((p) => p !== "").join("/");
  const out: string[] = [];
  for (const f of folders.length > 0 ? folders : DEFAULT_EMBED_FOLDERS) {
    const folder = f.replace(/^\/+|\/+$/g, "");
    for (const path of [join(dir, folder, file), join(own, folder, file)]) {
      for (const form of [path.normalize("NFC"), path.normalize("NFD")]) if (!out.includes(form)) out.push(form);
    }
  }
  return out.filter(isSafeWorkspacePath);
}

/** An image embed's file: the first readable of its candidates, else null. */
export function resolveEmbed(read: FileReader, noteRelPath: string, name: string, folders?: readonly string[]): Promise<FileContents | null> {
  return firstReadable(read, embedCandidates(noteRelPath, name, folders));
}
