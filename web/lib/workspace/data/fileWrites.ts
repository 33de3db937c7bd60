// File kinds that features track through the workspace data operations. A tracked file's changes
// are recorded in the pending-change list under the feature's kind (every other file is a "file"),
// a binary write of it is recorded as an update, and its listeners are told of every such write,
// in registration order (writers outside the data operations announce theirs too).

/** The part of a document a write changed (a sheet of a workbook). */
export interface DocumentSheet {
  id: string;
  title: string;
}

export interface FileWrite {
  root: string;
  relPath: string;
  base64: string;
  sheet?: DocumentSheet;
}

export interface TrackedFileKind {
  /** The kind its files' pending changes carry (a stored value: keep it once chosen). */
  kind: string;
  /** Whether a path (relative to its root) is a file of this kind. */
  matches: (relPath: string) => boolean;
}

const kinds: TrackedFileKind[] = [];
type Listener = (write: FileWrite) => void;
const listeners: Array<{ kind: string; listener: Listener }> = [];

function removeFrom<T>(list: T[], item: T): void {
  const i = list.indexOf(item);
  if (i >= 0) list.splice(i, 1);
}

/** Tracks a file kind; the first registered kind a path matches is its kind. Answers the removal. */
export function registerTrackedFileKind(kind: TrackedFileKind): () => void {
  kinds.push(kind);
  return () => removeFrom(kinds, kind);
}

/** The tracked kind of a path, or null when no registered kind matches it. */
export function trackedKindOf(relPath: string): string | null {
  return kinds.find((k) => k.matches(relPath))?.kind ?? null;
}

/** Listens to the writes of the files of a tracked `kind`; the function returned removes it. */
export function onFileWrite(kind: string, listener: Listener): () => void {
  const entry = { kind, listener };
  listeners.push(entry);
  return () => removeFrom(listeners, entry);
}

/**
 * Tells the listeners of the written file's kind of `write` (nothing for an untracked file); a
 * listener's exception is ignored.
 */
export function announceFileWrite(write: FileWrite): void {
  const kind = trackedKindOf(write.relPath);
  if (kind === null) return;
  for (const { kind: k, listener } of [...listeners]) {
    if (k !== kind) continue;
    try {
      listener(write);
    } catch {
      // one listener's failure does not stop the others
    }
  }
}
