// The `.orvane` files that the generic synchronisation mirrors: the frame's own (the workspace's
// identity and the favorites), then those the features register, in the order they start.
import { appliedEvent, changedEvent } from "@/lib/client";
import type { Coerce } from "./envelope";
import { coerceWorkspaceInfo } from "../info/record";

export interface StoreSyncSpec<T = unknown> {
  /** Path of the file relative to the main folder. */
  relPath: string;
  /** The local-storage key of the store for a root. */
  localKey: (root: string) => string;
  coerce: Coerce<T>;
  changedEvent: string;
  appliedEvent: string;
  /** Whether a file that its coercion repaired is written back repaired once applied. */
  pushRepairs?: boolean;
}

/** Keeps a payload as it is (null for none): for stores whose owner passes no coercion. */
export const passThrough: Coerce = (payload) => (payload === undefined ? null : payload);

/**
 * The synchronisation of `.orvane/<name>` with the local store kept under `<keyPrefix><root>`,
 * announced by "orvane:<store>-changed" and "orvane:<store>-applied".
 */
export function syncedFile(name: string, keyPrefix: string, store: string, coerce: Coerce = passThrough): StoreSyncSpec {
  return {
    relPath: `.orvane/${name}`,
    localKey: (root) => `${keyPrefix}${root}`,
    coerce,
    changedEvent: changedEvent(store),
    appliedEvent: appliedEvent(store),
  };
}

export const WORKSPACE_INFO_FILE = ".orvane/workspace.json";

/** The frame's own synchronised files; they start first. */
export const GENERIC_SYNC_FILES: readonly StoreSyncSpec[] = [
  syncedFile("workspace.json", "orvane:workspace-info:", "workspace-info", coerceWorkspaceInfo),
  syncedFile("favorites.json", "orvane:favorites:", "favorites"),
];

/** A feature's synchronised file: its store's name, local key and, when it has one, its codec. */
export interface SyncedFile {
  /** The file's name under `.orvane/` ("tasks.json"). */
  name: string;
  /** The local-storage key of the store without the root ("orvane:workspace-tasks:"). */
  keyPrefix: string;
  /** The store's name in its events ("tasks": "orvane:tasks-changed", "orvane:tasks-applied"). */
  store: string;
  /** The store's own codec; a file it repaired is written back repaired. Without one payloads pass through. */
  coerce?: Coerce;
}

const files = new Map<string, StoreSyncSpec>();

/**
 * Adds a feature's file to the generic synchronisation (it starts after those registered before
 * it; registering a path again replaces it in its place); answers the function that takes it back.
 */
export function registerSyncedFile(file: SyncedFile): () => void {
  const spec = syncedFile(file.name, file.keyPrefix, file.store, file.coerce);
  const entry = file.coerce ? { ...spec, pushRepairs: true } : spec;
  files.set(entry.relPath, entry);
  return () => {
    if (files.get(entry.relPath) === entry) files.delete(entry.relPath);
  };
}

/** Every synchronised file: the frame's own, then the registered ones. */
export function syncedFiles(): StoreSyncSpec[] {
  const own = new Set(GENERIC_SYNC_FILES.map((f) => f.relPath));
  return [...GENERIC_SYNC_FILES, ...[...files.values()].filter((f) => !own.has(f.relPath))];
}

/** The payload coercions of the stores' owners, by relPath; missing ones pass payloads through. */
export type SyncCoercions = Partial<Record<string, Coerce>>;

const registered = new Map<string, Coerce>();

/**
 * Sets the payload coercion of a synchronised file (its store's own codec, which repairs what a
 * file or local copy holds); answers the function that takes it back. A file registered with its
 * codec needs none of this.
 */
export function registerSyncCoercion(relPath: string, coerce: Coerce): () => void {
  registered.set(relPath, coerce);
  return () => {
    if (registered.get(relPath) === coerce) registered.delete(relPath);
  };
}

/** The files with their coercions: those given here, else the registered ones, else their own. */
export function withCoercions(coercions: SyncCoercions = {}): StoreSyncSpec[] {
  return syncedFiles().map((spec) => {
    const given = coercions[spec.relPath];
    if (given) return { ...spec, coerce: given };
    const coerce = registered.get(spec.relPath);
    return coerce ? { ...spec, coerce, pushRepairs: true } : spec;
  });
}
