// The `.orvane` files that the generic synchronisation mirrors, in the order they start.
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

function file(name: string, keyPrefix: string, store: string, coerce: Coerce = passThrough): StoreSyncSpec {
  return {
    relPath: `.orvane/${name}`,
    localKey: (root) => `${keyPrefix}${root}`,
    coerce,
    changedEvent: changedEvent(store),
    appliedEvent: appliedEvent(store),
  };
}

export const WORKSPACE_INFO_FILE = ".orvane/workspace.json";

/** The thirteen generically synchronised files. */
export const GENERIC_SYNC_FILES: readonly StoreSyncSpec[] = [
  file("workspace.json", "orvane:workspace-info:", "workspace-info", coerceWorkspaceInfo),
  file("team.json", "orvane:workspace-team:", "team"),
  file("favorites.json", "orvane:favorites:", "favorites"),
  file("shares.json", "orvane:shared:", "shares"),
  file("goals.json", "orvane:workspace-goals:", "goals"),
  file("tasks.json", "orvane:workspace-tasks:", "tasks"),
  file("schedules.json", "orvane:workspace-schedules:", "schedules"),
  file("decisions.json", "orvane:workspace-decisions:", "decisions"),
  file("orchestration-runs.json", "orvane:orchestration-runs:", "orchestration-runs"),
  file("link-digest.json", "orvane:link-digest:", "link-digest"),
  file("skills.json", "orvane:workspace-skills:", "skills"),
  file("workflows.json", "orvane:workspace-workflows:", "workflows"),
  file("comments.json", "orvane:workspace-comments:", "comments"),
];

/** The payload coercions of the stores' owners, by relPath; missing ones pass payloads through. */
export type SyncCoercions = Partial<Record<string, Coerce>>;

const registered = new Map<string, Coerce>();

/**
 * Sets the payload coercion of a synchronised file (its store's own codec, which repairs what a
 * file or local copy holds); answers the function that takes it back.
 */
export function registerSyncCoercion(relPath: string, coerce: Coerce): () => void {
  registered.set(relPath, coerce);
  return () => {
    if (registered.get(relPath) === coerce) registered.delete(relPath);
  };
}

/** The files with their coercions: those given here, else the registered ones, else none. */
export function withCoercions(coercions: SyncCoercions = {}): StoreSyncSpec[] {
  return GENERIC_SYNC_FILES.map((spec) => {
    const given = coercions[spec.relPath];
    if (given) return { ...spec, coerce: given };
    const coerce = registered.get(spec.relPath);
    return coerce ? { ...spec, coerce, pushRepairs: true } : spec;
  });
}
