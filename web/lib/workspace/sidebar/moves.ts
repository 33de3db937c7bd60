// Planning the tree's changes before anything is written: drop targets, moves within a folder,
// renames of folders, notes and files, new folder names. Every function is pure over the folder's
// listings; compares use the NFC form of paths with their case kept.
import { normalizeRelPath } from "@/lib/paths";

import { lastSegment, noteKey, parentOf, type TreeNode } from "./tree";

export interface Listing {
  notes: ReadonlyArray<{ relPath: string }>;
  files: ReadonlyArray<{ relPath: string }>;
  folders: readonly string[];
}

/** A dragged row: a file's relPath, or a note's or folder's key. */
export interface DragSource {
  key: string;
  isFile: boolean;
}

export type StepKind = "note" | "file" | "folder";
export interface Step {
  kind: StepKind;
  from: string;
  to: string;
}

export function joinPath(folder: string, name: string): string {
  return folder ? `${folder}/${name}` : name;
}

/** Where a drop on the row lands: folders and notes take it (a note's key is its sub-page folder), files hand it to their folder. */
export function dropTargetOf(node: TreeNode): string {
  return node.file ? parentOf(node.key) : node.key;
}

/** A lookup of what the listing holds. */
export class Occupancy {
  private readonly notes: Set<string>;
  private readonly files: Set<string>;
  private readonly folders: Set<string>;
  /** Every ancestor folder of a note, file or folder. */
  private readonly ancestors: Set<string>;

  constructor(listing: Listing) {
    const n = (p: string) => normalizeRelPath(p).replace(/\/+$/, "");
    this.notes = new Set(listing.notes.map((e) => n(e.relPath)));
    this.files = new Set(listing.files.map((e) => n(e.relPath)));
    this.folders = new Set(listing.folders.map(n));
    this.ancestors = new Set();
    for (const p of [...this.notes, ...this.files, ...this.folders]) {
      for (let d = parentOf(p); d !== ""; d = parentOf(d)) {
        if (this.ancestors.has(d)) break;
        this.ancestors.add(d);
      }
    }
  }

  hasNote(relPath: string): boolean {
    return this.notes.has(normalizeRelPath(relPath));
  }
  hasFile(relPath: string): boolean {
    return this.files.has(normalizeRelPath(relPath));
  }
  /** A folder exists on disk at the path: listed, or something lies under it. */
  hasFolder(path: string): boolean {
    const p = normalizeRelPath(path);
    return this.folders.has(p) || this.ancestors.has(p);
  }
  /** Something occupies the path as a destination of the kind. */
  taken(kind: StepKind, path: string): boolean {
    if (kind === "folder") return this.hasFolder(path) || this.hasFile(path);
    return this.hasNote(path) || this.hasFile(path) || this.hasFolder(path);
  }
}

/** Whether a drop of `sources` on `target` can move anything (before the listings are consulted). */
export function canDropWithin(sources: readonly DragSource[], target: string): boolean {
  if (sources.length === 0) return false;
  if (sources.some((s) => !s.isFile && (target === s.key || target.startsWith(`${s.key}/`)))) return false;
  return sources.some((s) => parentOf(s.key) !== target);
}

/** Sources without those inside a moved folder or note. */
export function outerSources(sources: readonly DragSource[]): DragSource[] {
  const keys = sources.filter((s) => !s.isFile).map((s) => s.key);
  const seen = new Set<string>();
  return sources.filter((s) => {
    if (keys.some((k) => k !== s.key && s.key.startsWith(`${k}/`))) return false;
    const id = `${s.isFile ? "f" : "k"}:${s.key}`;
    if (seen.has(id)) return false;
    seen.add(id);
    return true;
  });
}

/**
 * The steps that move `sources` into the folder `target` of the same root, or null when nothing
 * should happen (no move results, two moves meet, or a destination is taken by something not
 * itself moving). A folder moves as one folder rename, so whatever the listing does not show
 * (hidden files, `.git`, `node_modules`, empty folders) moves with it; a note moves with the note
 * rename and its sub-page folder with the folder rename.
 */
export function planMoveWithin(sources: readonly DragSource[], target: string, listing: Listing): Step[] | null {
  if (!canDropWithin(sources, target)) return null;
  const occ = new Occupancy(listing);
  const steps: Step[] = [];
  const seen = new Set<string>();
  const add = (kind: StepKind, from: string, to: string) => {
    const id = `${kind}:${normalizeRelPath(from)}`;
    if (from === to || seen.has(id)) return;
    seen.add(id);
    steps.push({ kind, from, to });
  };
  for (const s of outerSources(sources)) {
    const dest = joinPath(target, lastSegment(s.key));
    if (s.isFile) {
      add("file", s.key, dest);
      continue;
    }
    if (occ.hasNote(`${s.key}.md`)) add("note", `${s.key}.md`, `${dest}.md`);
    if (occ.hasFolder(s.key)) add("folder", s.key, dest);
  }
  if (steps.length === 0) return null;
  const dests = steps.map((m) => normalizeRelPath(m.to));
  if (new Set(dests).size !== dests.length) return null;
  const froms = new Set(steps.map((m) => normalizeRelPath(m.from)));
  if (steps.some((m) => !froms.has(normalizeRelPath(m.to)) && occ.taken(m.kind, m.to))) return null;
  return steps;
}

/** The trimmed new name, or null when it is empty, holds "/" or equals the current name. */
export function cleanNewName(value: string, current: string): string | null {
  const name = value.trim();
  if (name === "" || name.includes("/") || name === current) return null;
  return name;
}

/** Renaming a folder: one folder step, or null when refused. */
export function planFolderRename(key: string, value: string, listing: Listing): Step[] | null {
  const name = cleanNewName(value, lastSegment(key));
  if (name == null) return null;
  const to = joinPath(parentOf(key), name);
  if (to === key) return null;
  const occ = new Occupancy(listing);
  if (occ.hasFolder(to) || occ.hasNote(`${to}.md`) || occ.hasFile(to)) return null;
  return [{ kind: "folder", from: key, to }];
}

/**
 * Renaming a note. A folder note (its folder has the note's own name) renames the folder and then
 * the note inside it; any other note is renamed, and its sub-page folder with it.
 */
export function planNoteRename(relPath: string, value: string, listing: Listing): Step[] | null {
  const key = noteKey(relPath);
  const stem = lastSegment(key);
  const name = cleanNewName(value, stem);
  if (name == null) return null;
  const occ = new Occupancy(listing);
  const folder = parentOf(key);
  if (folder !== "" && lastSegment(folder) === stem) {
    const newFolder = joinPath(parentOf(folder), name);
    if (occ.hasFolder(newFolder) || occ.hasNote(`${newFolder}.md`) || occ.hasFile(newFolder)) return null;
    return [
      { kind: "folder", from: folder, to: newFolder },
      { kind: "note", from: `${newFolder}/${stem}.md`, to: `${newFolder}/${name}.md` },
    ];
  }
  const newKey = joinPath(folder, name);
  if (occ.hasFolder(newKey) || occ.hasNote(`${newKey}.md`) || occ.hasFile(newKey)) return null;
  const steps: Step[] = [{ kind: "note", from: relPath, to: `${newKey}.md` }];
  if (occ.hasFolder(key)) steps.push({ kind: "folder", from: key, to: newKey });
  return steps;
}

/** Renaming a file within its folder; a name ending in ".md" is refused (it would become a note). */
export function planFileRename(relPath: string, value: string, listing: Listing): Step[] | null {
  const name = cleanNewName(value, lastSegment(relPath));
  if (name == null || /\.md$/i.test(name)) return null;
  const to = joinPath(parentOf(relPath), name);
  if (new Occupancy(listing).taken("file", to)) return null;
  return [{ kind: "file", from: relPath, to }];
}

/** "New Folder", "New Folder 2", … : the first not used in `parent` by a folder, a note or a file. */
export function newFolderPath(parent: string, listing: Listing, base = "New Folder"): string {
  const occ = new Occupancy(listing);
  for (let n = 1; ; n++) {
    const path = joinPath(parent, n === 1 ? base : `${base} ${n}`);
    if (!occ.hasFolder(path) && !occ.hasNote(`${path}.md`) && !occ.hasFile(path)) return path;
  }
}

/** The absolute path of a document, or null when the root is not absolute. */
export function absolutePath(root: string, relPath: string): string | null {
  const drive = /^[A-Za-z]:[\\/]/.test(root);
  const unc = root.startsWith("\\\\");
  if (!root.startsWith("/") && !drive && !unc) return null;
  const sep = (drive || unc) && root.includes("\\") ? "\\" : "/";
  const base = root.replace(/[\\/]+$/, "");
  const rest = relPath.replace(/^[\\/]+/, "").replace(/[\\/]/g, sep);
  return `${base}${sep}${rest}`;
}
