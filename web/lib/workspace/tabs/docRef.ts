// Document references: a folder root and a workspace-relative path, or a pseudo-path naming a
// web page ("web://" + the percent-encoded address) or a document of a kind a feature registers
// ("<scheme>://…", see docKinds.ts).
import { normalizeRelPath, normalizeRoot, referenceKey } from "@/lib/paths";

import { fileKindOf, type FileKind } from "@/lib/fileKinds";
import { documentKindOf } from "./docKinds";

export interface DocRef {
  root: string;
  relPath: string;
}

export const WEB_PREFIX = "web://";

export function isWebPath(relPath: string): boolean {
  return relPath.startsWith(WEB_PREFIX);
}

/**
 * A pseudo-document ("<scheme>://…": a web page, or a document of a kind that a feature
 * registers); everything else is a file of the folder.
 */
export function isPseudoPath(relPath: string): boolean {
  return SCHEME.test(relPath);
}

const SCHEME = /^[a-z][a-z0-9+.-]*:\/\//i;

export function webPath(address: string): string {
  return WEB_PREFIX + encodeURIComponent(address);
}

/** The address of a web pseudo-path; the raw remainder when it does not decode. */
export function webAddress(relPath: string): string {
  const rest = relPath.slice(WEB_PREFIX.length);
  try {
    return decodeURIComponent(rest);
  } catch {
    return rest;
  }
}

/** The kind of a document reference: "web", a registered kind's id, or the file kind of its extension. */
export type DocKind = FileKind | "web" | (string & {});

export function docKindOf(relPath: string): DocKind {
  if (isWebPath(relPath)) return "web";
  if (isPseudoPath(relPath)) return documentKindOf(relPath)?.id ?? relPath.slice(0, relPath.indexOf(":"));
  return fileKindOf(relPath);
}

/** A stored tab or pane of the document may come back: a file, a web page, or a document its kind lets come back. */
export function restorablePath(relPath: string): boolean {
  if (!isPseudoPath(relPath) || isWebPath(relPath)) return true;
  return documentKindOf(relPath)?.restorable?.(relPath) ?? false;
}

export function isNotePath(relPath: string): boolean {
  return docKindOf(relPath) === "markdown";
}

/** The key by which pins, colours and the other per-document stores compare documents. */
export function docKey(ref: DocRef): string {
  return referenceKey(ref.root, ref.relPath);
}

/** The key by which the open-documents store compares tabs (the paths of registered kinds compared as they are). */
export function tabKey(ref: DocRef): string {
  const path = documentKindOf(ref.relPath) ? ref.relPath : normalizeRelPath(ref.relPath);
  return `${normalizeRoot(ref.root)}::${path}`;
}

export function sameRef(a: DocRef | null | undefined, b: DocRef | null | undefined): boolean {
  return a != null && b != null && tabKey(a) === tabKey(b);
}

/** The last segment of a path. */
export function baseName(relPath: string): string {
  const clean = relPath.replace(/\/+$/, "");
  return clean.slice(clean.lastIndexOf("/") + 1);
}

/** The file name without its extension. */
export function stemOf(relPath: string): string {
  const name = baseName(relPath);
  const dot = name.lastIndexOf(".");
  return dot > 0 ? name.slice(0, dot) : name;
}

/**
 * Where a path goes under a change: the new path, null when the change removes it, or the path
 * unchanged. Paths are compared normalised (NFC, "/" separators), case kept.
 */
export type PathChange =
  | { type: "rename"; root: string; from: string; to: string }
  | { type: "delete"; root: string; relPath: string }
  | { type: "renameFolder"; root: string; from: string; to: string }
  | { type: "deleteFolder"; root: string; folder: string };

function folderOf(path: string): string {
  return normalizeRelPath(path).replace(/\/+$/, "");
}

export function isUnderFolder(relPath: string, folder: string): boolean {
  const f = folderOf(folder);
  return f !== "" && normalizeRelPath(relPath).startsWith(`${f}/`);
}

export function remapRef(ref: DocRef, change: PathChange): DocRef | null {
  if (isPseudoPath(ref.relPath) || normalizeRoot(ref.root) !== normalizeRoot(change.root)) return ref;
  const path = normalizeRelPath(ref.relPath);
  switch (change.type) {
    case "rename":
      return path === normalizeRelPath(change.from) ? { root: ref.root, relPath: change.to } : ref;
    case "delete":
      return path === normalizeRelPath(change.relPath) ? null : ref;
    case "renameFolder": {
      if (!isUnderFolder(path, change.from)) return ref;
      const rest = path.slice(folderOf(change.from).length);
      return { root: ref.root, relPath: folderOf(change.to) + rest };
    }
    case "deleteFolder":
      return isUnderFolder(path, change.folder) ? null : ref;
  }
}

/** The same for a reference key (root NUL relPath) of the per-document stores. */
export function remapKey(key: string, change: PathChange): string | null {
  const nul = key.indexOf("\u0000");
  if (nul < 0) return key;
  const next = remapRef({ root: key.slice(0, nul), relPath: key.slice(nul + 1) }, change);
  return next == null ? null : docKey(next);
}
