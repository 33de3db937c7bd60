// The loop that keeps one of the hub's own `.orvane` files in step with its local store: a pull
// now and on focus (at most every 30 s), a push the given delay after the last local change and
// whenever a step asks for one, pushes one at a time in order, nothing after `stop`. What a pull
// and a push do stays with the store, or, for an envelope file, with `syncEnvelopeFile`'s spec.
import { subscribeStoreChange, writeTolerant } from "@/lib/client";
import {
  type Coerce,
  FOCUS_PULL_INTERVAL_MS,
  encodeEnvelope,
  getWorkspaceApi,
  isOtherVersion,
  isSyncedRoot,
  markSelfWrite,
  readEnvelope,
  readStoredStamp,
  readWorkspaceText,
} from "@/lib/workspace";

export interface FileSync {
  /** Settles once the first pull, started with the sync, has ended. */
  ready: Promise<void>;
  pull(): Promise<void>;
  push(): Promise<void>;
  stop(): void;
}

export interface FileSyncSteps {
  /** Writes the local store to the file unless `stopped()` has become true. */
  push(stopped: () => boolean): Promise<void>;
  /** Reads the file into the local store; `push` writes a merge back. */
  pull(stopped: () => boolean, push: () => Promise<void>): Promise<void>;
}

export const NO_FILE_SYNC: FileSync = { ready: Promise.resolve(), pull: async () => {}, push: async () => {}, stop: () => {} };

export function runFileSync(changedEvent: string, root: string, pushDelayMs: number, steps: FileSyncSteps): FileSync {
  let stopped = false;
  let lastPull = 0;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let pushing: Promise<void> = Promise.resolve();
  const isStopped = () => stopped;

  const push = (): Promise<void> => (pushing = pushing.then(() => steps.push(isStopped).catch(() => {})));
  const pull = (): Promise<void> => {
    lastPull = Date.now();
    return steps.pull(isStopped, push).catch(() => {});
  };
  const onChanged = () => {
    if (timer != null) clearTimeout(timer);
    timer = setTimeout(() => {
      timer = null;
      if (!stopped) void push();
    }, pushDelayMs);
  };
  const onFocus = () => {
    if (!stopped && Date.now() - lastPull >= FOCUS_PULL_INTERVAL_MS) void pull();
  };
  const unsubscribe = subscribeStoreChange(changedEvent, root, onChanged);
  window.addEventListener("focus", onFocus);
  const ready = pull();
  return {
    ready,
    pull,
    push,
    stop() {
      if (stopped) return;
      stopped = true;
      if (timer != null) clearTimeout(timer);
      unsubscribe();
      window.removeEventListener("focus", onFocus);
    },
  };
}

export interface EnvelopeFileSpec<T> {
  changedEvent: string;
  pushDelayMs: number;
  /** The file's path in the workspace and the envelope's member that holds the store. */
  file: string;
  member: string;
  /** The local key of the stamp of the last file taken or written. */
  stampKey: string;
  coerce: Coerce<T>;
  read(): T;
  /** Stores a merge; false when the store did not take it (nothing else happens then). */
  write(merged: T): boolean;
  merge(local: T, onFile: T): T;
  /** What the member holds for the local copy (the copy itself unless given). */
  encode?(local: T): unknown;
  /** Two copies with the same signature hold the same records. */
  signature(value: T): string;
  /** A push is skipped when the file already holds the local copy's signature (the default). */
  skipSame?: boolean;
}

/**
 * The loop of `runFileSync` over an envelope file: a push writes the local copy unless the file is
 * of another version (or, by default, already holds the same signature) and stamps it; a pull
 * merges a file newer than the stamp into the store and writes the merge back when it differs
 * from the file's.
 */
export function syncEnvelopeFile<T>(root: string, spec: EnvelopeFileSpec<T>): FileSync {
  if (!isSyncedRoot(root)) return NO_FILE_SYNC;
  const { file, member } = spec;
  return runFileSync(spec.changedEvent, root, spec.pushDelayMs, {
    async push(stopped) {
      if (stopped()) return;
      const current = await readWorkspaceText(root, file);
      if (stopped() || (current != null && isOtherVersion(current))) return;
      const local = spec.read();
      if (spec.skipSame !== false && current != null) {
        const onFile = readEnvelope(current, spec.coerce, root, member);
        if (onFile && spec.signature(onFile.payload) === spec.signature(local)) return;
      }
      const at = Date.now();
      markSelfWrite();
      await getWorkspaceApi(root).writeTextFile(file, encodeEnvelope(at, spec.encode ? spec.encode(local) : local, undefined, member));
      writeTolerant(spec.stampKey, String(at));
    },
    async pull(stopped, push) {
      const body = await readWorkspaceText(root, file);
      if (body == null || stopped()) return;
      const envelope = readEnvelope(body, spec.coerce, root, member);
      if (!envelope || envelope.updatedAt <= (readStoredStamp(spec.stampKey) ?? 0)) return;
      const merged = spec.merge(spec.read(), envelope.payload);
      if (!spec.write(merged)) return;
      writeTolerant(spec.stampKey, String(envelope.updatedAt));
      if (spec.signature(merged) !== spec.signature(envelope.payload)) await push();
    },
  });
}
