// Generic synchronisation of one store with its `.orvane` file: pull at start and on focus
// (at most every 30 s), push 800 ms after the last local change, apply only what is newer.
import { BROWSER_ROOT, dispatchStoreChange, jsonStorage, subscribeStoreChange, writeTolerant } from "@/lib/client";
import { getWorkspaceApi } from "@/lib/workspace/api";
import { markSelfWrite } from "@/lib/workspace/data/selfWrite";
import { decodeBase64Text, encodeEnvelope, isNewer, isOtherVersion, readEnvelope } from "./envelope";
import type { StoreSyncSpec } from "./files";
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

  const pullOnce = async () => {
    lastPull = Date.now();
    const text = await readWorkspaceText(root, relPath);
    if (text == null) return;
    const envelope = readEnvelope(text, spec.coerce, root);
    if (!envelope || stopped) return;
    if (!isNewer(envelope, readSyncStamp(relPath, root))) return;
    if (!writeTolerant(spec.localKey(root), JSON.stringify(envelope.payload ?? null))) return;
    writeSyncStamp(relPath, root, envelope.updatedAt);
    dispatchStoreChange(spec.appliedEvent, root);
  };

  const pushOnce = async () => {
    if (stopped) return;
    // A file of another format version belongs to a newer writer: leave it alone.
    const current = await readWorkspaceText(root, relPath);
    if (stopped || (current != null && isOtherVersion(current))) return;
    const payload = spec.coerce(jsonStorage.get(spec.localKey(root)), root);
    const at = Date.now();
    markSelfWrite();
    try {
      await getWorkspaceApi(root).writeTextFile(relPath, encodeEnvelope(at, payload));
    } catch {
      return;
    }
    writeSyncStamp(relPath, root, at);
  };

  // Every failure is silent: the store keeps its local copy and the next focus or change retries.
  const pull = () => pullOnce().catch(() => {});
  const pushQuietly = () => pushOnce().catch(() => {});

  // Pushes run one after another so that the file always ends with the latest local copy.
  const push = () => (pushing = pushing.then(pushQuietly));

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
      unsubscribe();
      window.removeEventListener("focus", onFocus);
    },
  };
}
