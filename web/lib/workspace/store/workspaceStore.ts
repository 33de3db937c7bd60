// The workspace store: which workspace is open, which workspaces have tabs, which were opened
// recently, and which further folders are joined to the open workspace. Everything lives in
// the web view's local storage; the operations below are the only writers.
import { BROWSER_ROOT, BROWSER_ROOT_NAME, pickIcloudFolder, pickWorkspaceFolder, isDesktop, jsonStorage, writeTolerant } from "@/lib/client";
import { normalizeRoot } from "@/lib/paths";
import {
  type AddedFolder,
  type WorkspaceFolder,
  addedFolders,
  addedFoldersKey,
  isSharedFolder,
  maintainFolderRegistry,
  registryLookup,
  workspaceFolders,
} from "@/lib/workspace/info";

export const WORKSPACE_ROOT_KEY = "orvane:workspace-root";
export const WORKSPACE_RECENTS_KEY = "orvane:workspace-recents";
export const WORKSPACE_TABS_KEY = "orvane:workspace-tabs";
export const MAX_RECENTS = 20;
/** Per-root keys that must not follow a promoted folder: the identity seen at a path. */
const IDENTITY_PREFIX = "orvane:workspace-fid:";

export interface RootEntry {
  root: string;
  name: string;
}

/** The last path segment of a root; the whole string when there is none; "Browser workspace" for browser storage. */
export function displayName(root: string): string {
  if (root === BROWSER_ROOT) return BROWSER_ROOT_NAME;
  const parts = normalizeRoot(root).split(/[\\/]/).filter(Boolean);
  return parts[parts.length - 1] ?? root;
}

const sameRoot = (a: string, b: string) => normalizeRoot(a) === normalizeRoot(b);

// ---- reading ----

function readText(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

function readRootList(key: string): string[] {
  const raw = jsonStorage.get<unknown>(key);
  return Array.isArray(raw) ? raw.filter((r): r is string => typeof r === "string" && r !== "") : [];
}

export function readOpenRoot(): string | null {
  const v = readText(WORKSPACE_ROOT_KEY);
  return v ? v : null;
}

export function readRecents(): string[] {
  return readRootList(WORKSPACE_RECENTS_KEY).slice(0, MAX_RECENTS);
}

export function readTabs(): string[] {
  return readRootList(WORKSPACE_TABS_KEY);
}

/** The known workspaces apart from those with a folder list: the open root, the recents and the tabs. */
export function knownRoots(): string[] {
  const open = readOpenRoot();
  return [...(open ? [open] : []), ...readRecents(), ...readTabs()];
}

// ---- change notification ----

const listeners = new Set<() => void>();
let version = 0;

function changed(): void {
  version++;
  for (const l of [...listeners]) l();
}

/** Subscribes to the store; changes made by another window arrive through storage events. */
export function subscribeWorkspaceStore(callback: () => void): () => void {
  listeners.add(callback);
  const onStorage = (e: StorageEvent) => {
    if (
      e.key === null ||
      e.key === WORKSPACE_ROOT_KEY ||
      e.key === WORKSPACE_RECENTS_KEY ||
      e.key === WORKSPACE_TABS_KEY ||
      e.key.startsWith("orvane:workspace-folders:")
    ) {
      version++;
      callback();
    }
  };
  window.addEventListener("storage", onStorage);
  return () => {
    listeners.delete(callback);
    window.removeEventListener("storage", onStorage);
  };
}

export function storeVersion(): number {
  return version;
}

// ---- writing ----

function writeTabs(tabs: string[]): void {
  writeTolerant(WORKSPACE_TABS_KEY, JSON.stringify(tabs));
}

function withTab(tabs: string[], root: string): string[] {
  return tabs.some((t) => sameRoot(t, root)) ? tabs : [...tabs, root];
}

/** Opens `root`: the open-root key, the front of the recents, and a tab when none has it. */
export function openRoot(root: string): void {
  writeTolerant(WORKSPACE_ROOT_KEY, root);
  const recents = [root, ...readRecents().filter((r) => r !== root)].slice(0, MAX_RECENTS);
  writeTolerant(WORKSPACE_RECENTS_KEY, JSON.stringify(recents));
  const tabs = readTabs();
  const next = withTab(tabs, root);
  if (next !== tabs) writeTabs(next);
  changed();
}

export function clearWorkspace(): void {
  try {
    localStorage.removeItem(WORKSPACE_ROOT_KEY);
  } catch {
    // nothing stored
  }
  changed();
}

export const switchWorkspace = openRoot;

export function openWorkspaceTab(root: string): void {
  const tabs = readTabs();
  const next = withTab(tabs, root);
  if (next !== tabs) writeTabs(next);
  openRoot(root);
}

/** Closes a tab; closing the open workspace's tab opens the tab now at its place, else the last, else none. */
export function closeWorkspaceTab(root: string): void {
  const tabs = readTabs();
  const index = tabs.findIndex((t) => sameRoot(t, root));
  if (index < 0) return;
  const rest = tabs.filter((_, i) => i !== index);
  writeTabs(rest);
  const open = readOpenRoot();
  if (open != null && sameRoot(open, root)) {
    const next = rest[index] ?? rest[rest.length - 1];
    if (next != null) openRoot(next);
    else clearWorkspace();
    return;
  }
  changed();
}

/** Moves the tab of `from` to the index of `to`. */
export function reorderWorkspaceTab(from: string, to: string): void {
  const tabs = readTabs();
  const fi = tabs.findIndex((t) => sameRoot(t, from));
  const ti = tabs.findIndex((t) => sameRoot(t, to));
  if (fi < 0 || ti < 0 || fi === ti) return;
  const [moved] = tabs.splice(fi, 1);
  tabs.splice(ti, 0, moved);
  writeTabs(tabs);
  changed();
}

/** Removes the exact string from the recents; removing the open root closes the workspace. */
export function removeRecent(root: string): void {
  writeTolerant(WORKSPACE_RECENTS_KEY, JSON.stringify(readRecents().filter((r) => r !== root)));
  if (readOpenRoot() === root) clearWorkspace();
  else changed();
}

// ---- pickers ----

/** Desktop: the folder dialog, then opens the choice (null when cancelled); browser: browser storage. */
export async function selectWorkspace(): Promise<string | null> {
  if (!isDesktop()) {
    openRoot(BROWSER_ROOT);
    return BROWSER_ROOT;
  }
  const picked = await pickWorkspaceFolder();
  if (picked) openRoot(picked);
  return picked || null;
}

/** Desktop only: the folder dialog in the iCloud location; fails when that location is unavailable. */
export async function openICloudWorkspace(): Promise<string | null> {
  if (!isDesktop()) return null;
  const picked = await pickIcloudFolder();
  if (picked) openRoot(picked);
  return picked || null;
}

// ---- joined folders ----

/** The form in which joined folders are compared: normalised, "/" separators. */
const cmpForm = (p: string) => normalizeRoot(p).replace(/\\/g, "/");

function overlaps(a: string, b: string): boolean {
  const x = cmpForm(a);
  const y = cmpForm(b);
  return x === y || x.startsWith(`${y}/`) || y.startsWith(`${x}/`);
}

function maintain(): void {
  maintainFolderRegistry(localStorage, knownRoots());
}

/** Stores a folder list: ids from the registry; the main root and repeated entries dropped. */
function saveFolderList(mainRoot: string, entries: ReadonlyArray<{ root: string; name: string }>): void {
  const seen = new Set([normalizeRoot(mainRoot)]);
  const list: AddedFolder[] = [];
  for (const e of entries) {
    const key = normalizeRoot(e.root);
    if (seen.has(key)) continue;
    seen.add(key);
    list.push({ root: e.root, name: e.name, folderId: registryLookup(localStorage, e.root).folderId });
  }
  writeTolerant(addedFoldersKey(mainRoot), JSON.stringify(list));
}

function removeKey(key: string): void {
  try {
    localStorage.removeItem(key);
  } catch {
    // nothing stored
  }
}

/** The tabs with `oldRoot` replaced by `newRoot`, repeated roots (normalised) removed. */
function replaceTab(oldRoot: string, newRoot: string): void {
  const seen = new Set<string>();
  const out: string[] = [];
  for (const t of readTabs().map((t) => (sameRoot(t, oldRoot) ? newRoot : t))) {
    const key = normalizeRoot(t);
    if (seen.has(key)) continue;
    seen.add(key);
    out.push(t);
  }
  writeTabs(out);
}

/** Joins a folder to the open workspace; answers whether the list changed. */
export function addFolder(path: string, name?: string): boolean {
  const main = readOpenRoot();
  if (!main || !path) return false;
  maintain();
  if (overlaps(path, main)) return false;
  const list = addedFolders(localStorage, main);
  if (list.some((f) => overlaps(f.root, path))) return false;
  saveFolderList(main, [...list, { root: path, name: name || displayName(path) }]);
  changed();
  return true;
}

/** Desktop only: the folder dialog, then `addFolder`. */
export async function pickAndAddFolder(): Promise<boolean> {
  if (!isDesktop()) return false;
  const picked = await pickWorkspaceFolder();
  return picked ? addFolder(picked) : false;
}

/** Removes a joined folder; removing the main folder promotes the first joined folder that is not shared. */
export function removeFolder(root: string): void {
  const main = readOpenRoot();
  if (!main) return;
  maintain();
  const list = addedFolders(localStorage, main);
  if (!sameRoot(root, main)) {
    const rest = list.filter((f) => !sameRoot(f.root, root));
    if (rest.length === list.length) return;
    saveFolderList(main, rest);
    changed();
    return;
  }
  const known = knownRoots();
  const index = list.findIndex((f) => !isSharedFolder(localStorage, main, f.root, known));
  if (index < 0) return;
  const next = list[index].root;
  saveFolderList(
    next,
    list.filter((_, i) => i !== index),
  );
  removeKey(addedFoldersKey(main));
  replaceTab(main, next);
  openRoot(next);
}

/** Makes a joined folder that is not shared the main folder; per-workspace state follows it. */
export function setMainFolder(root: string): void {
  const main = readOpenRoot();
  if (!main || sameRoot(root, main)) return;
  maintain();
  const list = addedFolders(localStorage, main);
  const entry = list.find((f) => sameRoot(f.root, root));
  if (!entry || isSharedFolder(localStorage, main, entry.root, knownRoots())) return;
  const next = entry.root;
  copyWorkspaceKeys(main, next);
  saveFolderList(next, [{ root: main, name: displayName(main) }, ...list.filter((f) => f !== entry).map((f) => ({ root: f.root, name: f.name }))]);
  removeKey(addedFoldersKey(main));
  replaceTab(main, next);
  openRoot(next);
}

/**
 * Copies every key ending in ":" + `from` to the same key ending in ":" + `to`, unless that
 * key exists. The identity remembered at a path stays with the path: copied, it would make the
 * identity check take the new folder for a replaced one and discard the state just copied.
 */
export function copyWorkspaceKeys(from: string, to: string): void {
  const suffix = `:${from}`;
  const keys: string[] = [];
  try {
    for (let i = 0; i < localStorage.length; i++) {
      const k = localStorage.key(i);
      if (k != null && k.endsWith(suffix)) keys.push(k);
    }
  } catch {
    return;
  }
  for (const k of keys) {
    const target = `${k.slice(0, k.length - from.length)}${to}`;
    if (k === `${IDENTITY_PREFIX}${from}` || target === k) continue;
    try {
      if (localStorage.getItem(target) != null) continue;
      const value = localStorage.getItem(k);
      if (value != null) writeTolerant(target, value);
    } catch {
      // keep going with the other keys
    }
  }
}

// ---- the views' reading ----

export interface WorkspaceSnapshot {
  root: string | null;
  recents: RootEntry[];
  workspaceTabs: RootEntry[];
  folders: WorkspaceFolder[];
}

const entry = (root: string): RootEntry => ({ root, name: displayName(root) });

let cached: { version: number; snapshot: WorkspaceSnapshot } | null = null;

/** The store as the views read it; the same object until something changes. */
export function workspaceSnapshot(): WorkspaceSnapshot {
  if (cached && cached.version === version) return cached.snapshot;
  const root = readOpenRoot();
  const snapshot: WorkspaceSnapshot = {
    root,
    recents: readRecents().map(entry),
    workspaceTabs: readTabs().map(entry),
    folders: root ? workspaceFolders(localStorage, root, knownRoots(), displayName(root)) : [],
  };
  cached = { version, snapshot };
  return snapshot;
}

/** Drops the cached snapshot (tests that write local storage directly). */
export function refreshWorkspaceStore(): void {
  changed();
}
