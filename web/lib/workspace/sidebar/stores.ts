// The sidebar's local-storage stores: open sections, expanded tree keys, tree pins, sort orders,
// web links and recent documents. Each reads defensively (anything unreadable is the default)
// and announces its own changes to the hooks of this window.
import { useCallback, useSyncExternalStore } from "react";

import { jsonStorage, writeTolerant } from "@/lib/client";
import { normalizeRoot, referenceKey, normalizeRelPath } from "@/lib/paths";

import { type PathChange, registerReferenceStore } from "../tabs/references";
import { DEFAULT_ORDER, type SortOrder, type TreeSort } from "./tree";

// ---- a tiny change signal per key ----

const listeners = new Map<string, Set<() => void>>();

function bump(key: string): void {
  for (const l of listeners.get(key) ?? []) l();
}

function subscribeKey(key: string, cb: () => void): () => void {
  let set = listeners.get(key);
  if (!set) listeners.set(key, (set = new Set()));
  set.add(cb);
  const onStorage = (e: StorageEvent) => {
    if (e.key === key || e.key === null) cb();
  };
  window.addEventListener("storage", onStorage);
  return () => {
    set.delete(cb);
    window.removeEventListener("storage", onStorage);
  };
}

function rawText(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

const snapshots = new Map<string, { text: string | null; value: unknown }>();

/** A hook over the value read from `key`; the value keeps its identity while the stored text is the same. */
function useStored<T>(key: string, read: (key: string) => T): T {
  return useSyncExternalStore(
    useCallback((cb: () => void) => subscribeKey(key, cb), [key]),
    () => {
      const text = rawText(key);
      const hit = snapshots.get(key);
      if (hit && hit.text === text) return hit.value as T;
      const value = read(key);
      snapshots.set(key, { text, value });
      return value;
    },
    () => read(key),
  );
}

function write(key: string, value: unknown): void {
  writeTolerant(key, JSON.stringify(value));
  bump(key);
}

// ---- folder sections and expanded keys ----

export const sectionOpenKey = (root: string) => `orvane:folder-section-open:${normalizeRoot(root)}`;
export const expandedKey = (root: string) => `orvane:folder-expanded:${normalizeRoot(root)}`;

export function readSectionOpen(root: string): boolean {
  try {
    return localStorage.getItem(sectionOpenKey(root)) !== "0";
  } catch {
    return true;
  }
}

export function saveSectionOpen(root: string, open: boolean): void {
  writeTolerant(sectionOpenKey(root), open ? "1" : "0");
  bump(sectionOpenKey(root));
}

export function useSectionOpen(root: string): [boolean, (open: boolean) => void] {
  const open = useStored(sectionOpenKey(root), () => readSectionOpen(root));
  return [open, useCallback((v: boolean) => saveSectionOpen(root, v), [root])];
}

function readStringArray(key: string): string[] {
  const raw = jsonStorage.get<unknown>(key);
  return Array.isArray(raw) ? raw.filter((v): v is string => typeof v === "string") : [];
}

export function readExpanded(root: string): Set<string> {
  return new Set(readStringArray(expandedKey(root)));
}

export function saveExpanded(root: string, keys: Iterable<string>): void {
  write(expandedKey(root), [...new Set(keys)]);
}

export function useExpanded(root: string): [ReadonlySet<string>, (next: Iterable<string>) => void] {
  const set = useStored(expandedKey(root), () => readExpanded(root));
  return [set, useCallback((next: Iterable<string>) => saveExpanded(root, next), [root])];
}

// ---- tree pins ----

export interface PinRef {
  root: string;
  relPath: string;
}

export const treePinsKey = (mainRoot: string) => `orvane:treepins:${mainRoot}`;

export function readTreePins(mainRoot: string): PinRef[] {
  const raw = jsonStorage.get<unknown>(treePinsKey(mainRoot));
  if (!Array.isArray(raw)) return [];
  return raw.filter(
    (p): p is PinRef => typeof p === "object" && p !== null && typeof p.root === "string" && typeof p.relPath === "string" && p.relPath !== "",
  );
}

/** Adds the pin at the front, or removes it when present. */
export function toggleTreePin(mainRoot: string, pin: PinRef): void {
  const list = readTreePins(mainRoot);
  const k = referenceKey(pin.root, pin.relPath);
  const rest = list.filter((p) => referenceKey(p.root, p.relPath) !== k);
  write(treePinsKey(mainRoot), rest.length === list.length ? [{ root: pin.root, relPath: pin.relPath }, ...list] : rest);
}

export function useTreePins(mainRoot: string): PinRef[] {
  return useStored(treePinsKey(mainRoot), () => readTreePins(mainRoot));
}

/** Pins follow renames and moves and go with deletions. */
export function applyPinChange(pins: readonly PinRef[], change: PathChange): PinRef[] {
  const root = normalizeRoot(change.root);
  const out: PinRef[] = [];
  for (const p of pins) {
    if (normalizeRoot(p.root) !== root) {
      out.push(p);
      continue;
    }
    const rel = normalizeRelPath(p.relPath);
    const folderPin = rel.endsWith("/");
    const path = folderPin ? rel.slice(0, -1) : rel;
    const under = (folder: string) => path === folder || path.startsWith(`${folder}/`);
    switch (change.type) {
      case "rename":
        out.push(!folderPin && path === normalizeRelPath(change.from) ? { root: p.root, relPath: change.to } : p);
        break;
      case "delete":
        if (folderPin || path !== normalizeRelPath(change.relPath)) out.push(p);
        break;
      case "renameFolder": {
        const from = normalizeRelPath(change.from);
        if (under(from)) out.push({ root: p.root, relPath: normalizeRelPath(change.to) + path.slice(from.length) + (folderPin ? "/" : "") });
        else out.push(p);
        break;
      }
      case "deleteFolder":
        if (!under(normalizeRelPath(change.folder))) out.push(p);
        break;
      default:
        out.push(p);
    }
  }
  return out;
}

registerReferenceStore("tree-pins", (change, { mainRoot }) => {
  const pins = readTreePins(mainRoot);
  const next = applyPinChange(pins, change);
  if (JSON.stringify(next) !== JSON.stringify(pins)) write(treePinsKey(mainRoot), next);
});

// ---- sort orders ----

export const TREE_SORT_KEY = "orvane:tree-sort";
export const SOURCE_TREE_SORT_KEY = "orvane:source-tree-sort";

function readOrder(raw: unknown): SortOrder | null {
  if (typeof raw !== "object" || raw === null) return null;
  const o = raw as Record<string, unknown>;
  if (!("key" in o) && !("dir" in o)) return null;
  return { key: o.key === "date" ? "date" : "name", dir: o.dir === "desc" ? "desc" : "asc" };
}

/** `{folders, files}`; an older single `{key, dir}` applies to both; anything else is name ascending. */
export function parseTreeSort(raw: unknown): TreeSort {
  if (typeof raw !== "object" || raw === null) return { folders: DEFAULT_ORDER, files: DEFAULT_ORDER };
  const o = raw as Record<string, unknown>;
  if ("folders" in o || "files" in o) {
    return { folders: readOrder(o.folders) ?? DEFAULT_ORDER, files: readOrder(o.files) ?? DEFAULT_ORDER };
  }
  const single = readOrder(o) ?? DEFAULT_ORDER;
  return { folders: single, files: single };
}

export function readTreeSort(key: string = TREE_SORT_KEY): TreeSort {
  return parseTreeSort(jsonStorage.get<unknown>(key));
}

export function saveTreeSort(sort: TreeSort, key: string = TREE_SORT_KEY): void {
  write(key, sort);
}

export function useTreeSort(key: string = TREE_SORT_KEY): [TreeSort, (s: TreeSort) => void] {
  const sort = useStored(key, readTreeSort);
  return [sort, useCallback((s: TreeSort) => saveTreeSort(s, key), [key])];
}

// ---- recent documents ----

export interface ItemRef {
  root: string;
  relPath: string;
  name?: string;
}

export const RECENTS_LIMIT = 20;
export const recentsKey = (root: string) => `orvane:recents:${root}`;

/** The reference list of a store of `root`: texts become items of that root; malformed items are dropped. */
export function coerceRefs(raw: unknown, root: string): ItemRef[] {
  if (!Array.isArray(raw)) return [];
  const out: ItemRef[] = [];
  for (const item of raw) {
    if (typeof item === "string") {
      if (item !== "") out.push({ root, relPath: item });
    } else if (typeof item === "object" && item !== null && typeof item.relPath === "string" && item.relPath !== "") {
      const ref: ItemRef = { root: typeof item.root === "string" && item.root !== "" ? item.root : root, relPath: item.relPath };
      if (typeof item.name === "string" && item.name !== "") ref.name = item.name;
      out.push(ref);
    }
  }
  return out;
}

export function readRecents(root: string): ItemRef[] {
  return coerceRefs(jsonStorage.get<unknown>(recentsKey(root)), root);
}

const sameItem = (a: { root: string; relPath: string }, b: { root: string; relPath: string }) =>
  referenceKey(a.root, a.relPath) === referenceKey(b.root, b.relPath);

export function recordRecent(root: string, ref: { root: string; relPath: string }, name?: string): void {
  if (!ref.relPath) return;
  const list = readRecents(root);
  if (list[0] && sameItem(list[0], ref)) {
    if (name && name !== list[0].name) write(recentsKey(root), [{ ...list[0], name }, ...list.slice(1)]);
    return;
  }
  const item: ItemRef = { root: ref.root, relPath: ref.relPath, ...(name ? { name } : {}) };
  write(recentsKey(root), [item, ...list.filter((r) => !sameItem(r, ref))].slice(0, RECENTS_LIMIT));
}

export function removeRecent(root: string, ref: { root: string; relPath: string }): void {
  write(
    recentsKey(root),
    readRecents(root).filter((r) => !sameItem(r, ref)),
  );
}

export function useRecents(root: string): ItemRef[] {
  return useStored(recentsKey(root), () => readRecents(root));
}

/** Recents follow renames and moves and go with deletions. */
export function applyRecentChange(list: readonly ItemRef[], change: PathChange): ItemRef[] {
  const root = normalizeRoot(change.root);
  const mine = (r: ItemRef) => normalizeRoot(r.root) === root;
  const below = (r: ItemRef, folder: string) => {
    const rel = normalizeRelPath(r.relPath);
    const f = normalizeRelPath(folder).replace(/\/+$/, "");
    return rel.startsWith(`${f}/`);
  };
  switch (change.type) {
    case "rename": {
      const from = { root: change.root, relPath: change.from };
      const to = { root: change.root, relPath: change.to };
      if (!list.some((r) => sameItem(r, from))) return [...list];
      return list.filter((r) => !sameItem(r, to)).map((r) => (sameItem(r, from) ? { ...r, root: change.root, relPath: change.to } : r));
    }
    case "delete":
      return list.filter((r) => !sameItem(r, { root: change.root, relPath: change.relPath }));
    case "renameFolder": {
      const f = normalizeRelPath(change.from).replace(/\/+$/, "");
      return list.map((r) =>
        mine(r) && below(r, f) ? { ...r, relPath: normalizeRelPath(change.to) + normalizeRelPath(r.relPath).slice(f.length) } : r,
      );
    }
    case "deleteFolder":
      return list.filter((r) => !(mine(r) && below(r, change.folder)));
    default:
      return [...list];
  }
}

registerReferenceStore("recents", (change, { mainRoot }) => {
  const list = readRecents(mainRoot);
  const next = applyRecentChange(list, change);
  if (JSON.stringify(next) !== JSON.stringify(list)) write(recentsKey(mainRoot), next);
});

// ---- web links ----

export interface WebLink {
  id: string;
  url: string;
  title: string;
  description?: string;
  image?: string;
  siteName?: string;
  favicon?: string;
}

export const linksKey = (mainRoot: string) => `orvane:links:${mainRoot}`;

export function readLinks(mainRoot: string): WebLink[] {
  const raw = jsonStorage.get<unknown>(linksKey(mainRoot));
  if (!Array.isArray(raw)) return [];
  const out: WebLink[] = [];
  for (const l of raw) {
    if (typeof l !== "object" || l === null || typeof l.id !== "string" || typeof l.url !== "string") continue;
    const link: WebLink = { id: l.id, url: l.url, title: typeof l.title === "string" ? l.title : "" };
    for (const k of ["description", "image", "siteName", "favicon"] as const) if (typeof l[k] === "string" && l[k] !== "") link[k] = l[k];
    out.push(link);
  }
  return out;
}

/** An address with "https://" added when it has no scheme; null unless http or https. */
export function normalizeWebUrl(raw: string): string | null {
  const trimmed = raw.trim();
  if (trimmed === "") return null;
  const withScheme = /^[a-z][a-z0-9+.-]*:\/\//i.test(trimmed) ? trimmed : `https://${trimmed}`;
  try {
    const url = new URL(withScheme);
    return url.protocol === "http:" || url.protocol === "https:" ? withScheme : null;
  } catch {
    return null;
  }
}

export function defaultLinkTitle(url: string): string {
  try {
    return new URL(url).hostname.replace(/^www\./, "");
  } catch {
    return url;
  }
}

function newId(): string {
  return typeof crypto !== "undefined" && "randomUUID" in crypto ? crypto.randomUUID() : `${Date.now()}-${Math.random().toString(36).slice(2)}`;
}

/** Adds a link at the front (replacing one of the same address); answers it, or null when the address is refused. */
export function addLink(mainRoot: string, rawUrl: string, title?: string): WebLink | null {
  const url = normalizeWebUrl(rawUrl);
  if (url == null) return null;
  const link: WebLink = { id: newId(), url, title: title?.trim() || defaultLinkTitle(url) };
  write(linksKey(mainRoot), [link, ...readLinks(mainRoot).filter((l) => l.url !== url)]);
  return link;
}

/** Updates the link `id` the same way; false when the address is refused. */
export function updateLink(mainRoot: string, id: string, rawUrl: string, title?: string): boolean {
  const url = normalizeWebUrl(rawUrl);
  if (url == null) return false;
  const list = readLinks(mainRoot);
  const old = list.find((l) => l.id === id);
  if (!old) return false;
  const sameUrl = old.url === url;
  const link: WebLink = { ...(sameUrl ? old : { id }), id, url, title: title?.trim() || defaultLinkTitle(url) };
  write(linksKey(mainRoot), [link, ...list.filter((l) => l.id !== id && l.url !== url)]);
  return true;
}

export function removeLink(mainRoot: string, id: string): void {
  write(
    linksKey(mainRoot),
    readLinks(mainRoot).filter((l) => l.id !== id),
  );
}

export function useLinks(mainRoot: string): WebLink[] {
  return useStored(linksKey(mainRoot), () => readLinks(mainRoot));
}
