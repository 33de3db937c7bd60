// Records the back ends hand out, built the same way by all three: file entries from raw file
// records, file data from Base64 content, and the browser workspace's listing filter.
import { extensionOf, fileKindOf, mimeOf } from "@/lib/fileKinds";
import { base64Size } from "./base64";
import type { FileData, FileEntry } from "./types";

/** A file as the back end lists it. */
export interface RawFileEntry {
  relPath: string;
  modifiedMs: number;
  size: number;
  downloaded: boolean;
}

/** The last segment of a '/'-separated path. */
export function lastSegment(relPath: string): string {
  return relPath.slice(relPath.lastIndexOf("/") + 1);
}

/** The file entry of a raw record; the MIME type comes from the name unless one was stored. */
export function fileEntry(raw: RawFileEntry, mime?: string): FileEntry {
  return {
    relPath: raw.relPath,
    name: lastSegment(raw.relPath),
    ext: extensionOf(raw.relPath),
    kind: fileKindOf(raw.relPath),
    mime: mime ?? mimeOf(raw.relPath),
    modifiedMs: raw.modifiedMs,
    size: raw.size,
    downloaded: raw.downloaded,
  };
}

/** Newest `modifiedMs` first, in place; equal times keep their order. */
export function newestFirst<T extends { modifiedMs: number }>(items: T[]): T[] {
  return items.sort((a, b) => b.modifiedMs - a.modifiedMs);
}

/** File data of `relPath` with the given content. */
export function fileData(relPath: string, base64: string, mime: string = mimeOf(relPath)): FileData {
  return { relPath, name: lastSegment(relPath), mime, size: base64Size(base64), base64 };
}

/** Folders whose files the browser workspace never lists, wherever they stand in a path. */
export const HIDDEN_FOLDERS: ReadonlySet<string> = new Set([
  ".git",
  ".hg",
  ".svn",
  ".obsidian",
  ".orvane",
  ".claude",
  ".codex",
  "node_modules",
  ".files",
  ".next",
  ".turbo",
  ".cache",
  ".parcel-cache",
  ".nuxt",
  ".svelte-kit",
  ".astro",
  ".angular",
  ".docusaurus",
  ".vercel",
  ".netlify",
  ".expo",
  ".gradle",
  ".dart_tool",
  ".venv",
  ".tox",
  ".mypy_cache",
  ".pytest_cache",
  ".ruff_cache",
  ".terraform",
  ".serverless",
  ".yarn",
]);

const JUNK_NAMES: ReadonlySet<string> = new Set([".DS_Store", "Thumbs.db", "desktop.ini"]);

/** System litter, note sidecars and cloud placeholders, told by the file name. */
export function isJunkName(name: string): boolean {
  if (JUNK_NAMES.has(name)) return true;
  if (name.startsWith(".") && name.endsWith(".orv.json")) return true;
  return name.endsWith(".icloud");
}

/** Whether any folder segment of `relPath` is a hidden folder. */
export function isBelowHiddenFolder(relPath: string): boolean {
  const segments = relPath.split("/");
  segments.pop();
  return segments.some((s) => HIDDEN_FOLDERS.has(s));
}

/** Whether the browser workspace lists the file at `relPath` among its files (notes are listed apart). */
export function isListedFile(relPath: string): boolean {
  return fileKindOf(relPath) !== "markdown" && !isBelowHiddenFolder(relPath) && !isJunkName(lastSegment(relPath));
}
