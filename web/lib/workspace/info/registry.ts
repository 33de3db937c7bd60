// The folder registry gives every folder ever opened or added a stable `folderId`; the
// added-folder lists say which folders join which workspace.
import { normalizeRoot } from "@/lib/paths";
import { newId } from "./ids";

export const FOLDER_REGISTRY_KEY = "orvane:folder-registry:v1";
export const ADDED_FOLDERS_PREFIX = "orvane:workspace-folders:";

export interface RegistryEntry {
  folderId: string;
  root: string;
}

export interface FolderRegistry {
  version: 1;
  folders: Record<string, RegistryEntry>;
}

export interface AddedFolder {
  root: string;
  name: string;
  folderId: string;
}

export interface WorkspaceFolder extends AddedFolder {
  shared: boolean;
}

export function addedFoldersKey(mainRoot: string): string {
  return `${ADDED_FOLDERS_PREFIX}${mainRoot}`;
}

function isObject(v: unknown): v is Record<string, unknown> {
  return typeof v === "object" && v !== null && !Array.isArray(v);
}

function readJson(storage: Storage, key: string): unknown {
  try {
    const text = storage.getItem(key);
    return text == null ? null : JSON.parse(text);
  } catch {
    return null;
  }
}

function writeJson(storage: Storage, key: string, value: unknown): void {
  try {
    storage.setItem(key, JSON.stringify(value));
  } catch {
    // a failing store keeps the old value; the next maintenance retries
  }
}

/** The last path segment of a root. */
export function folderName(root: string): string {
  const parts = normalizeRoot(root).split(/[\\/]/).filter(Boolean);
  return parts[parts.length - 1] ?? root;
}

export function readRegistry(storage: Storage): FolderRegistry {
  const raw = readJson(storage, FOLDER_REGISTRY_KEY);
  const folders: Record<string, RegistryEntry> = {};
  if (isObject(raw) && isObject(raw.folders)) {
    for (const [key, e] of Object.entries(raw.folders)) {
      if (isObject(e) && typeof e.folderId === "string" && e.folderId && typeof e.root === "string") {
        folders[key] = { folderId: e.folderId, root: e.root };
      }
    }
  }
  return { version: 1, folders };
}

/** The registry under edit: remembers whether anything changed. */
class Registry {
  readonly data: FolderRegistry;
  changed = false;
  constructor(readonly storage: Storage) {
    this.data = readRegistry(storage);
  }
  get(root: string): RegistryEntry | undefined {
    return this.data.folders[normalizeRoot(root)];
  }
  /** The entry of `root`, registered with `folderId` (else a new id) when missing. */
  ensure(root: string, folderId?: string): RegistryEntry {
    const key = normalizeRoot(root);
    let entry = this.data.folders[key];
    if (!entry) {
      entry = { folderId: folderId || newId("fm-"), root };
      this.data.folders[key] = entry;
      this.changed = true;
    }
    return entry;
  }
  /** Takes the spelling of `root` when the entry stores it differently. */
  respell(root: string): void {
    const entry = this.data.folders[normalizeRoot(root)];
    if (entry && entry.root !== root) {
      entry.root = root;
      this.changed = true;
    }
  }
  save(): void {
    if (this.changed) writeJson(this.storage, FOLDER_REGISTRY_KEY, this.data);
    this.changed = false;
  }
}

function cleanList(raw: unknown, mainRoot: string, registry: Registry): AddedFolder[] {
  if (!Array.isArray(raw)) return [];
  const seen = new Set([normalizeRoot(mainRoot)]);
  const out: AddedFolder[] = [];
  for (const e of raw) {
    if (!isObject(e) || typeof e.root !== "string" || e.root.trim() === "") continue;
    const key = normalizeRoot(e.root);
    if (seen.has(key)) continue;
    seen.add(key);
    const own = typeof e.folderId === "string" && e.folderId.trim() !== "" ? e.folderId.trim() : undefined;
    const entry = registry.ensure(e.root, own);
    registry.respell(e.root);
    out.push({ root: e.root, name: typeof e.name === "string" ? e.name : folderName(e.root), folderId: entry.folderId });
  }
  return out;
}

/** The main roots that have an added-folder list in `storage`. */
function listedMainRoots(storage: Storage): string[] {
  const roots: string[] = [];
  try {
    for (let i = 0; i < storage.length; i++) {
      const k = storage.key(i);
      if (k != null && k.startsWith(ADDED_FOLDERS_PREFIX)) roots.push(k.slice(ADDED_FOLDERS_PREFIX.length));
    }
  } catch {
    // unreadable storage lists nothing
  }
  return roots;
}

/** `roots` and the main roots with an added-folder list, de-duplicated by normalised form. */
export function candidateRoots(storage: Storage, roots: readonly string[]): string[] {
  const seen = new Set<string>();
  const out: string[] = [];
  for (const r of [...roots, ...listedMainRoots(storage)]) {
    if (!r) continue;
    const key = normalizeRoot(r);
    if (seen.has(key)) continue;
    seen.add(key);
    out.push(r);
  }
  return out;
}

/** The registry entry of `root`, created and stored when missing. */
export function registryLookup(storage: Storage, root: string): RegistryEntry {
  const registry = new Registry(storage);
  const entry = registry.ensure(root);
  registry.save();
  return { ...entry };
}

/** The cleaned added-folder list of the workspace whose main folder is `mainRoot`. */
export function addedFolders(storage: Storage, mainRoot: string): AddedFolder[] {
  const registry = new Registry(storage);
  const list = cleanList(readJson(storage, addedFoldersKey(mainRoot)), mainRoot, registry);
  registry.save();
  return list;
}

/**
 * Registry maintenance before a folder operation: registers every candidate root (`roots`:
 * the open root, the recents, the workspace tabs; main roots with an added-folder list join
 * them), rewrites each changed added-folder list and stores the registry when it changed.
 */
export function maintainFolderRegistry(storage: Storage, roots: readonly string[]): void {
  const registry = new Registry(storage);
  for (const root of candidateRoots(storage, roots)) {
    registry.ensure(root);
    const key = addedFoldersKey(root);
    const raw = readJson(storage, key);
    if (raw == null) continue;
    const list = cleanList(raw, root, registry);
    if (JSON.stringify(list) !== JSON.stringify(raw)) writeJson(storage, key, list);
  }
  registry.save();
}

/** Whether `folderRoot` belongs to more than one workspace among the candidates and `mainRoot`. */
export function isSharedFolder(storage: Storage, mainRoot: string, folderRoot: string, roots: readonly string[] = []): boolean {
  const target = normalizeRoot(folderRoot);
  let count = 0;
  for (const root of candidateRoots(storage, [...roots, mainRoot])) {
    if (normalizeRoot(root) === target) count++;
    else if (addedFolders(storage, root).some((f) => normalizeRoot(f.root) === target)) count++;
  }
  return count > 1;
}

/** The folders of a workspace as the views see them: the main folder first, then the added ones. */
export function workspaceFolders(storage: Storage, mainRoot: string, roots: readonly string[] = [], mainName?: string): WorkspaceFolder[] {
  if (!mainRoot) return [];
  const main = registryLookup(storage, mainRoot);
  const folders: AddedFolder[] = [
    { root: mainRoot, name: mainName || folderName(mainRoot), folderId: main.folderId },
    ...addedFolders(storage, mainRoot).map((f) => ({ ...f, name: f.name || folderName(f.root) })),
  ];
  return folders.map((f) => ({ ...f, shared: isSharedFolder(storage, mainRoot, f.root, roots) }));
}
