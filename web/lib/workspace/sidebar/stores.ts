// The sidebar's local-storage stores: open sections, expanded tree keys, tree pins, sort orders,
// web links and recent documents. Each reads defensively (anything unreadable is the default)
// and announces its own changes to the hooks of this window.
import { useCallback } from "react";

import { jsonStorage, writeTolerant } from "@/lib/client";
import { normalizeRoot, referenceKey, normalizeRelPath } from "@/lib/paths";

import { type PathChange, registerReferenceStore } from "../tabs/references";
import { bumpStored, useStored, writeStored } from "./storedValue";
import { DEFAULT_ORDER, type SortOrder, type TreeSort } from "./tree";

const bump = bumpStored;
const write = writeStored;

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

// ---- recent documents: the workspace marks' own store ----

export * from "../marks/recents";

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
