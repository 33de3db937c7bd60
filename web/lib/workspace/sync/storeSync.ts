// Generic synchronisation of one store with its `.orvane` file: pull at start and on focus
// (at most every 30 s), push 800 ms after the last local change, apply only what is newer. A push
// whose write fails is retried after a growing delay; after the third failure in a row the file
// is reported to the status bar until a push of it succeeds.
import { BROWSER_ROOT, dispatchStoreChange, jsonStorage, subscribeStoreChange, writeTolerant } from "@/lib/client";
import { getWorkspaceApi } from "@/lib/workspace/api";
import { markSelfWrite } from "@/lib/workspace/data/selfWrite";
import { decodeBase64Text, encodeEnvelope, isNewer, isOtherVersion, readEnvelope } from "./envelope";
import type { StoreSyncSpec } from "./files";
import { pushRetry } from "./pushFailures";
import { readSyncStamp, writeSyncStamp } from "./stamps";

export const PUSH_DELAY_MS = 800;
export const FOCUS_PULL_INTERVAL_MS = 30_000;

/** Whether `.orvane` files are synchronised for a root: never for none or the browser workspace. */
export function isSyncedRoot(root: string): boolean {
  return root !== "" && root !== BROWSER_ROOT;
}

/** Reads a workspace file as text; null when it cannot be read. */
export async function readWorkspaceText(root: string, relPath: string): Promise<string | null> {
  try {
    const data = await getWorkspaceApi(root).readFileData(relPath);
    return decodeBase64Text(data.base64);
  } catch {
    return null;
  }
}

/** Whether the coerced payload differs from what the file holds under "data". */
function repaired(text: string, payload: unknown): boolean {
  try {
    const written = (JSON.parse(text) as { data?: unknown }).data;
    return JSON.stringify(written ?? null) !== JSON.stringify(payload ?? null);
  } catch {
    return false;
  }
}

export interface StoreSync {
  pull(): Promise<void>;
  push(): Promise<void>;
  stop(): void;
}

const idle: StoreSync = { pull: async () => {}, push: async () => {}, stop: () => {} };

/** Starts synchronising one store for `root`; the answer stops it. */
export function startStoreSync(root: string, spec: StoreSyncSpec): StoreSync {
  if (!isSyncedRoot(root)) return idle;
  const { relPath } = spec;
  let stopped = false;
  let lastPull = 0;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let pushing: Promise<void> = Promise.resolve();
  // The written stamp of the far-future file applied last: such a file reads as written now, and
  // so would be newer at every pull while it stays in place.
  let appliedFuture: number | undefined;

  const pullOnce = async () => {
    lastPull = Date.now();
    const text = await readWorkspaceText(root, relPath);
    if (text == null) return;
    const envelope = readEnvelope(text, spec.coerce, root);
    if (!envelope || stopped) return;
    if (envelope.clampedFrom !== undefined && envelope.clampedFrom === appliedFuture) return;
    if (!isNewer(envelope, readSyncStamp(relPath, root))) return;
    if (!writeTolerant(spec.localKey(root), JSON.stringify(envelope.payload ?? null))) return;
    writeSyncStamp(relPath, root, envelope.updatedAt);
    appliedFuture = envelope.clampedFrom;
    dispatchStoreChange(spec.appliedEvent, root);
    if (spec.pushRepairs && repaired(text, envelope.payload)) void push();
  };

  /** Answers whether the file was written, or needs no write (false: the write failed). */
  const pushOnce = async (): Promise<boolean> => {
    if (stopped) return true;
    // A file of another format version belongs to a newer writer: leave it alone.
    const current = await readWorkspaceText(root, relPath);
    if (stopped || (current != null && isOtherVersion(current))) return true;
    const payload = spec.coerce(jsonStorage.get(spec.localKey(root)), root);
    const at = Date.now();
    markSelfWrite();
    try {
      await getWorkspaceApi(root).writeTextFile(relPath, encodeEnvelope(at, payload));
    } catch {
      return false;
    }
    writeSyncStamp(relPath, root, at);
    return true;
  };

  // A failed write keeps the local copy and is retried; the status bar hears of a run of three.
  const retry = pushRetry(root, relPath, () => void push());

  // Failed reads are silent: the store keeps its local copy and the next focus or change retries.
  const pull = () => pullOnce().catch(() => {});

  // Pushes run one after another so that the file always ends with the latest local copy; a push
  // that starts takes the place of a pending retry.
  const push = (): Promise<void> =>
    (pushing = pushing.then(async () => {
      retry.starting();
      retry.settle(await pushOnce().catch(() => false));
    }));

  const onChanged = () => {
    if (timer != null) clearTimeout(timer);
    timer = setTimeout(() => {
      timer = null;
      if (!stopped) void push();
    }, PUSH_DELAY_MS);
  };
  const onFocus = () => {
    if (!stopped && Date.now() - lastPull >= FOCUS_PULL_INTERVAL_MS) void pull();
  };

  const unsubscribe = subscribeStoreChange(spec.changedEvent, root, onChanged);
  window.addEventListener("focus", onFocus);
  void pull();

  return {
    pull,
    push,
    stop() {
      if (stopped) return;
      stopped = true;
      if (timer != null) clearTimeout(timer);
      timer = null;
      retry.stop();
      unsubscribe();
      window.removeEventListener("focus", onFocus);
    },
  };
}
