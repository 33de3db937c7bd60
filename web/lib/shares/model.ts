// What the workspace remembers of its web shares (`.orvane/shares.json`), the records the share
// server answers, and the Markdown bundle sent for a folder share.
import { normalizeRelPath } from "@/lib/paths";

export type ShareKind = "markdown" | "html" | "pdf" | "file" | "folder";
export const SHARE_KINDS: readonly ShareKind[] = ["markdown", "html", "pdf", "file", "folder"];

export interface SharedEntry {
  root: string;
  relPath: string;
  name?: string;
  shareId: string;
  url: string;
  hasPassword: boolean;
  category: string | null;
  kind?: ShareKind;
  fileName?: string;
}

export interface ShareRecord {
  id: string;
  url: string;
  publishedAt: string;
  hasPassword: boolean;
  category: string | null;
  kind: ShareKind;
}

export interface BundleFile {
  path: string;
  title: string;
  kind?: "html";
  markdown: string;
}

type Obj = Record<string, unknown>;
const isObj = (v: unknown): v is Obj => typeof v === "object" && v !== null && !Array.isArray(v);
const text = (v: unknown): v is string => typeof v === "string" && v !== "";

export const entryKind = (e: Pick<SharedEntry, "kind">): ShareKind => e.kind ?? "markdown";

export function coerceSharedEntries(raw: unknown): SharedEntry[] {
  if (!Array.isArray(raw)) return [];
  const out: SharedEntry[] = [];
  for (const v of raw) {
    if (!isObj(v) || !text(v.root) || !text(v.relPath) || !text(v.shareId)) continue;
    const e: SharedEntry = {
      root: v.root,
      relPath: v.relPath,
      shareId: v.shareId,
      url: typeof v.url === "string" ? v.url : "",
      hasPassword: v.hasPassword === true,
      category: text(v.category) ? v.category : null,
    };
    if (text(v.name)) e.name = v.name;
    if (SHARE_KINDS.includes(v.kind as ShareKind) && v.kind !== "markdown") e.kind = v.kind as ShareKind;
    if (text(v.fileName)) e.fileName = v.fileName;
    out.push(e);
  }
  return out;
}

/** A server answer as a share record. */
export function shareRecordOf(raw: unknown, fallbackKind: ShareKind): ShareRecord {
  const v = isObj(raw) ? raw : {};
  const kind = SHARE_KINDS.includes(v.kind as ShareKind) ? (v.kind as ShareKind) : fallbackKind;
  return {
    id: String(v.id ?? ""),
    url: typeof v.url === "string" ? v.url : "",
    publishedAt: text(v.updatedAt) ? v.updatedAt : text(v.createdAt) ? v.createdAt : "",
    hasPassword: v.hasPassword === true,
    category: text(v.category) ? v.category : null,
    kind,
  };
}

/** The folder bundle: compact JSON, keys in the order path, title, kind, markdown. */
export function encodeBundle(files: readonly BundleFile[]): string {
  return JSON.stringify({
    files: files.map((f) => (f.kind ? { path: f.path, title: f.title, kind: f.kind, markdown: f.markdown } : { path: f.path, title: f.title, markdown: f.markdown })),
  });
}

/** A share's path as the local status compares it: NFC, "/" separators, no outer slashes, lower case. */
export function statusPath(relPath: string): string {
  return normalizeRelPath(relPath).replace(/\/+$/, "").toLowerCase();
}

/** Whether `relPath` belongs to the folder share of `folder`: its folder note, or anything below it. */
export function inFolder(relPath: string, folder: string): boolean {
  const f = normalizeRelPath(folder).replace(/\/+$/, "");
  const p = normalizeRelPath(relPath);
  return f === "" || p === `${f}.md` || p.startsWith(`${f}/`);
}

/** A size for people: bytes, else KB, MB or GB with one decimal. */
export function formatSize(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  const units = ["KB", "MB", "GB"];
  let n = bytes / 1024;
  let i = 0;
  while (n >= 1024 && i < units.length - 1) {
    n /= 1024;
    i++;
  }
  return `${n.toFixed(1)} ${units[i]}`;
}
