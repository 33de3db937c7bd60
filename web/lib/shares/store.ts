// The shares a workspace remembers ("orvane:shared:" + main root, mirrored to
// `.orvane/shares.json`), the list over every workspace of this device, and how shares follow
// renames and deletions (a deleted item's page is taken down once the user agrees).
import { useEffect, useSyncExternalStore } from "react";

import { appliedEvent, changedEvent, dispatchStoreChange, jsonStorage, subscribeStoreChange, writeTolerant } from "@/lib/client";
import { currentLang, translate } from "@/lib/i18n";
import { normalizeRelPath, normalizeRoot, referenceKey } from "@/lib/paths";
import { bumpStored, useStored } from "@/lib/workspace";
import { registerReferenceStore } from "@/lib/workspace";

import { coerceSharedEntries, type ShareKind, type SharedEntry } from "./model";
import { unpublish } from "./shareClient";

export const SHARES_PREFIX = "orvane:shared:";
export const SHARES_CHANGED = changedEvent("shares");
export const SHARES_APPLIED = appliedEvent("shares");
export const sharesKey = (root: string) => `${SHARES_PREFIX}${root}`;
/** The shares in the workspace's generic synchronisation of `.orvane` files, mirrored as they are. */
export const SHARES_SYNCED_FILE = { name: "shares.json", keyPrefix: SHARES_PREFIX, store: "shares" } as const;

export interface ItemRef {
  root: string;
  relPath: string;
}

const sameRef = (a: ItemRef, b: ItemRef) => referenceKey(a.root, a.relPath) === referenceKey(b.root, b.relPath);

export function readShares(root: string): SharedEntry[] {
  return root ? coerceSharedEntries(jsonStorage.get<unknown>(sharesKey(root))) : [];
}

function store(root: string, list: readonly SharedEntry[]): void {
  writeTolerant(sharesKey(root), JSON.stringify(list));
  bumpStored(sharesKey(root));
  dispatchStoreChange(SHARES_CHANGED, root);
}

export function getShare(root: string, ref: ItemRef): SharedEntry | undefined {
  return readShares(root).find((e) => sameRef(e, ref));
}

export interface ShareMark {
  shareId: string;
  url: string;
  hasPassword: boolean;
  category: string | null;
  kind?: ShareKind;
  fileName?: string;
}

export function markShared(root: string, ref: ItemRef, share: ShareMark, name?: string): void {
  const entry: SharedEntry = {
    root: ref.root,
    relPath: ref.relPath,
    shareId: share.shareId,
    url: share.url,
    hasPassword: share.hasPassword,
    category: share.category,
    ...(name ? { name } : {}),
    ...(share.kind && share.kind !== "markdown" ? { kind: share.kind } : {}),
    ...(share.fileName ? { fileName: share.fileName } : {}),
  };
  store(root, [entry, ...readShares(root).filter((e) => !sameRef(e, ref))]);
}

export function clearShared(root: string, ref: ItemRef): void {
  const list = readShares(root);
  const next = list.filter((e) => !sameRef(e, ref));
  if (next.length !== list.length) store(root, next);
}

export function renameShared(root: string, from: ItemRef, to: ItemRef, name?: string): void {
  const list = readShares(root);
  if (!list.some((e) => sameRef(e, from))) return;
  store(
    root,
    list.filter((e) => sameRef(e, from) || !sameRef(e, to)).map((e) => (sameRef(e, from) ? { ...e, root: to.root, relPath: to.relPath, ...(name ? { name } : {}) } : e)),
  );
}

const folderOf = (f: string) => normalizeRelPath(f).replace(/\/+$/, "");

/** Whether the entry is the folder itself, its folder note, or below it, in `root`. */
export function entryUnder(e: SharedEntry, root: string, folder: string): boolean {
  if (normalizeRoot(e.root) !== normalizeRoot(root)) return false;
  const f = folderOf(folder);
  const p = normalizeRelPath(e.relPath);
  return f === "" || p === f || p.startsWith(`${f}/`);
}

export interface SharesApi {
  shared: SharedEntry[];
  isShared(ref: ItemRef): boolean;
  getShare(ref: ItemRef): SharedEntry | undefined;
  markShared(ref: ItemRef, share: ShareMark, name?: string): void;
  clearShared(ref: ItemRef): void;
  renameShared(from: ItemRef, to: ItemRef, name?: string): void;
}

export function useShares(root: string): SharesApi {
  const key = sharesKey(root);
  const shared = useStored(key, () => readShares(root));
  useEffect(() => subscribeStoreChange(SHARES_APPLIED, root, () => bumpStored(key)), [root, key]);
  return {
    shared,
    isShared: (ref) => shared.some((e) => sameRef(e, ref)),
    getShare: (ref) => shared.find((e) => sameRef(e, ref)),
    markShared: (ref, share, name) => markShared(root, ref, share, name),
    clearShared: (ref) => clearShared(root, ref),
    renameShared: (from, to, name) => renameShared(root, from, to, name),
  };
}

// ---- every workspace of this device ----

export type AnyShare = SharedEntry & { workspaceRoot: string };

/** Every stored share of every workspace, one per share id. */
export function readAllShares(): AnyShare[] {
  const out: AnyShare[] = [];
  const seen = new Set<string>();
  try {
    for (let i = 0; i < localStorage.length; i++) {
      const key = localStorage.key(i);
      if (!key?.startsWith(SHARES_PREFIX)) continue;
      const workspaceRoot = key.slice(SHARES_PREFIX.length);
      for (const e of coerceSharedEntries(jsonStorage.get<unknown>(key))) {
        if (seen.has(e.shareId)) continue;
        seen.add(e.shareId);
        out.push({ ...e, workspaceRoot });
      }
    }
  } catch {
    // storage unavailable
  }
  return out;
}

/** Removes the share id from every workspace's list. */
export function clearSharedEverywhere(shareId: string): void {
  try {
    const keys: string[] = [];
    for (let i = 0; i < localStorage.length; i++) {
      const key = localStorage.key(i);
      if (key?.startsWith(SHARES_PREFIX)) keys.push(key);
    }
    for (const key of keys) {
      const root = key.slice(SHARES_PREFIX.length);
      const list = readShares(root);
      const next = list.filter((e) => e.shareId !== shareId);
      if (next.length !== list.length) store(root, next);
    }
  } catch {
    // storage unavailable
  }
}

let allSnapshot: { text: string; list: AnyShare[] } | null = null;
function allShares(): AnyShare[] {
  const list = readAllShares();
  const text = JSON.stringify(list);
  if (allSnapshot?.text !== text) allSnapshot = { text, list };
  return allSnapshot.list;
}

function subscribeAll(cb: () => void): () => void {
  const onStorage = (e: StorageEvent) => {
    if (e.key === null || e.key.startsWith(SHARES_PREFIX)) cb();
  };
  window.addEventListener(SHARES_CHANGED, cb);
  window.addEventListener(SHARES_APPLIED, cb);
  window.addEventListener("storage", onStorage);
  return () => {
    window.removeEventListener(SHARES_CHANGED, cb);
    window.removeEventListener(SHARES_APPLIED, cb);
    window.removeEventListener("storage", onStorage);
  };
}

/** Every share on this device, refreshed on changes here, applied copies and other windows' writes. */
export function useAllShares(): AnyShare[] {
  return useSyncExternalStore(subscribeAll, allShares, allShares);
}

// ---- renames and deletions ----

/** Asks the user before a page is taken down; replaceable for tests. */
let confirmUnpublish = (key: string, values?: Record<string, unknown>): boolean => window.confirm(translate(currentLang(), key, values));

export function setUnpublishConfirm(confirm: typeof confirmUnpublish): void {
  confirmUnpublish = confirm;
}

/** Unpublishes each entry (skipping failures) and forgets those taken down. */
async function takeDown(root: string, entries: readonly SharedEntry[]): Promise<void> {
  const down = new Set<string>();
  for (const e of entries) {
    try {
      await unpublish(e.shareId);
      down.add(e.shareId);
    } catch {
      // kept: the page is still up
    }
  }
  if (down.size === 0) return;
  const list = readShares(root);
  store(
    root,
    list.filter((e) => !down.has(e.shareId)),
  );
}

registerReferenceStore("shares", async (change, { mainRoot }) => {
  switch (change.type) {
    case "rename": {
      const name = change.to.split("/").pop();
      renameShared(mainRoot, { root: change.root, relPath: change.from }, { root: change.root, relPath: change.to }, name);
      return;
    }
    case "renameFolder": {
      const list = readShares(mainRoot);
      const f = folderOf(change.from);
      const to = folderOf(change.to);
      let moved = false;
      const next = list.map((e) => {
        if (!entryUnder(e, change.root, f) || f === "") return e;
        moved = true;
        return { ...e, relPath: `${to}${normalizeRelPath(e.relPath).slice(f.length)}` };
      });
      if (moved) store(mainRoot, next);
      return;
    }
    case "delete": {
      const entry = getShare(mainRoot, { root: change.root, relPath: change.relPath });
      if (entry && confirmUnpublish("share.deleteUnpublishConfirm")) await takeDown(mainRoot, [entry]);
      return;
    }
    case "deleteFolder": {
      const under = readShares(mainRoot).filter((e) => entryUnder(e, change.root, change.folder));
      if (under.length > 0 && confirmUnpublish("share.deleteFolderUnpublishConfirm", { count: under.length })) await takeDown(mainRoot, under);
      return;
    }
  }
});
