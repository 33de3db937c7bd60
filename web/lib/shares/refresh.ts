// Keeping published pages current: after each save of a note or a text file, the share of the
// document itself and every folder share that holds it are updated. Secret notes are never
// published: a secret note's own share is not updated, and folder bundles leave secret notes out.
import { normalizeRelPath, normalizeRoot } from "@/lib/paths";
import { getWorkspaceApi } from "@/lib/workspace";
import type { WorkspaceApi } from "@/lib/workspace";
import { isSecretMeta } from "@/lib/secret";
import { onDocumentSaved, type SavedDocument } from "@/lib/workspace";
import { readNote as decodeNote } from "@/lib/workspace";
import { decodeBase64Text } from "@/lib/workspace";

import { encodeBundle, entryKind, inFolder, type BundleFile, type SharedEntry } from "./model";
import { update } from "./shareClient";
import { readAllShares } from "./store";

const folderOf = (f: string) => normalizeRelPath(f).replace(/\/+$/, "");
const stemOf = (name: string) => name.replace(/\.[^./]+$/, "");

const SCAN_FROM = 40;
const READS_AT_ONCE = 8;

/** What the bundle builder remembers of each document, so that only changed ones are read again. */
type Cached = { modifiedMs: number; file: BundleFile | null };
const bundleCache = new Map<string, Map<string, Cached>>();

/**
 * The files of a folder share: the notes at F.md or below F (secret ones left out) and the HTML
 * files below F, each read (unreadable ones left out), with paths relative to F. `fresh` holds
 * bodies the caller already knows (a document just saved).
 */
export async function folderBundleFiles(api: WorkspaceApi, folder: string, fresh?: { relPath: string; body: string }, cacheKey?: string): Promise<BundleFile[]> {
  const f = folderOf(folder);
  const rel = (p: string) => (f === "" ? p : p === `${f}.md` ? p.slice(p.lastIndexOf("/") + 1) : p.slice(f.length + 1));
  const [notes, files] = await Promise.all([api.listNotes(), api.listFiles()]);
  const cache = cacheKey ? (bundleCache.get(cacheKey) ?? new Map<string, Cached>()) : new Map<string, Cached>();
  if (cacheKey) bundleCache.set(cacheKey, cache);
  const out: BundleFile[] = [];
  const wanted = [
    ...notes.filter((n) => inFolder(n.relPath, f)).map((n) => ({ relPath: n.relPath, modifiedMs: n.modifiedMs, html: false })),
    ...files.filter((x) => x.kind === "html" && inFolder(x.relPath, f) && normalizeRelPath(x.relPath) !== `${f}.md`).map((x) => ({ relPath: x.relPath, modifiedMs: x.modifiedMs, html: true })),
  ];
  const seen = new Set(wanted.map((w) => w.relPath));
  const isFresh = (relPath: string) => fresh != null && normalizeRelPath(fresh.relPath) === normalizeRelPath(relPath);
  const misses = wanted.filter((w) => {
    const hit = cache.get(w.relPath);
    return !hit || hit.modifiedMs !== w.modifiedMs || isFresh(w.relPath);
  });
  // Many notes to read (the first build of a large folder): one scan reads them all at once.
  const scanned = new Map<string, string>();
  if (misses.filter((w) => !w.html).length > SCAN_FROM) {
    for (const e of await api.scan().catch(() => [])) scanned.set(e.relPath, e.text);
  }
  const readOne = async (w: (typeof wanted)[number]): Promise<BundleFile | null> => {
    try {
      if (w.html) {
        const data = await api.readFileData(w.relPath);
        return { path: rel(w.relPath), title: stemOf(w.relPath.split("/").pop() ?? w.relPath), kind: "html", markdown: decodeBase64Text(data.base64) };
      }
      const text = scanned.get(w.relPath);
      const doc = text != null ? decodeNote(w.relPath, stemOf(w.relPath.split("/").pop() ?? w.relPath), text, null) : await api.readNote(w.relPath);
      return isSecretMeta(doc.meta) ? null : { path: rel(w.relPath), title: doc.name, markdown: doc.markdownBody };
    } catch {
      return null;
    }
  };
  // a few reads at a time, so that a large folder does not flood the back end
  for (let i = 0; i < misses.length; i += READS_AT_ONCE) {
    const batch = misses.slice(i, i + READS_AT_ONCE);
    const files = await Promise.all(batch.map(readOne));
    batch.forEach((w, j) => cache.set(w.relPath, { modifiedMs: w.modifiedMs, file: files[j] }));
  }
  for (const key of [...cache.keys()]) if (!seen.has(key)) cache.delete(key);
  for (const w of wanted) {
    const file = cache.get(w.relPath)?.file;
    if (!file) continue;
    out.push(isFresh(w.relPath) && fresh ? { ...file, markdown: fresh.body } : file);
  }
  return out;
}

// One refresh per share at a time: a save that arrives while one runs waits, and later saves
// replace what it waits with, so a burst of saves ends in at most two requests.
const running = new Map<string, Promise<void>>();
const waiting = new Map<string, () => Promise<void>>();

function queue(shareId: string, job: () => Promise<void>): Promise<void> {
  if (running.has(shareId)) {
    waiting.set(shareId, job);
    return running.get(shareId)!;
  }
  const run = async (next: () => Promise<void>): Promise<void> => {
    try {
      await next();
    } catch {
      // refreshing never reports failures
    }
    const after = waiting.get(shareId);
    waiting.delete(shareId);
    if (after) return run(after);
    running.delete(shareId);
  };
  const p = run(job);
  running.set(shareId, p);
  return p;
}

/** Whether refreshes are still running or waiting (the benchmark's and tests' probe). */
export function refreshesPending(): number {
  return running.size + waiting.size;
}

/** Updates the shares that a saved document feeds; failures are ignored. */
export function refreshSharesOfSaved(doc: SavedDocument, entries: readonly SharedEntry[] = readAllShares()): Promise<void> {
  const root = normalizeRoot(doc.root);
  const path = normalizeRelPath(doc.relPath);
  const secret = doc.meta != null && isSecretMeta(doc.meta);
  const jobs: Promise<void>[] = [];
  for (const e of entries) {
    if (normalizeRoot(e.root) !== root) continue;
    const kind = entryKind(e);
    if (kind === "folder") {
      if (!inFolder(path, e.relPath)) continue;
      jobs.push(
        queue(e.shareId, async () => {
          const api = getWorkspaceApi(e.root);
          const files = await folderBundleFiles(api, e.relPath, secret ? undefined : { relPath: doc.relPath, body: doc.body }, `${root}\u0000${e.shareId}`);
          await update({ id: e.shareId, kind: "folder", markdown: encodeBundle(files) });
        }),
      );
    } else if ((kind === "markdown" || kind === "html") && normalizeRelPath(e.relPath) === path && !secret && doc.body.trim() !== "") {
      jobs.push(queue(e.shareId, () => update({ id: e.shareId, kind, markdown: doc.body }).then(() => {})));
    }
  }
  return Promise.all(jobs).then(() => {});
}

let stop: (() => void) | null = null;

/** Starts refreshing shares after saves (once per page). */
export function startShareRefresh(): () => void {
  stop ??= onDocumentSaved((doc) => void refreshSharesOfSaved(doc));
  return () => {
    stop?.();
    stop = null;
  };
}
