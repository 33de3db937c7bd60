// The synchroniser of `.orvane/settings.json`: the workspace settings under `workspace` and the
// AI settings under `ai`, in the shared envelope. It follows the rule of the other `.orvane`
// files (pull at start and on focus at most every 30 s, push 800 ms after the last change and
// retry a failed one, apply only what is newer than this device's stamp) with a stamp of its
// own, and it keeps credentials out of the file: a file that carries some (an older writer's)
// has them moved to their store and is rewritten without them once every one was taken.
import { useEffect } from "react";

import { dispatchStoreChange, jsonStorage, subscribeStoreChange, writeTolerant } from "@/lib/client";
import {
  encodeEnvelopeMembers,
  getWorkspaceApi,
  isNewer,
  isOtherVersion,
  isSyncedRoot,
  markSelfWrite,
  pushRetry,
  readEnvelope,
  readStoredStamp,
  readWorkspaceText,
} from "@/lib/workspace";

import { type AiSettings, decodeAiSettings, readAiSettingsValue, withoutCredentials } from "./aiSettings";
import { credentialValue, keepCredential } from "./credentials";
import {
  SETTINGS_APPLIED,
  SETTINGS_CHANGED,
  aiSettingsKey,
  prepareCredentials,
  providerRef,
  transcriptionRef,
  webhookRef,
  withoutWebhook,
  workspaceSettingsKey,
} from "./stores";
import { normalizeStoredSettings, type StoredSettings } from "./slice";

export const SETTINGS_FILE = ".orvane/settings.json";
export const SETTINGS_PUSH_DELAY_MS = 800;
export const SETTINGS_FOCUS_PULL_MS = 30_000;

export const settingsStampKey = (root: string) => `orvane:settings-sync:${root}`;

interface FileSettings {
  updatedAt: number;
  /** The stamp as written, when it lay more than a day ahead and `updatedAt` reads as now. */
  clampedFrom?: number;
  workspace: StoredSettings;
  ai: AiSettings | null;
}

/** The file's two members, or null when the text is no valid envelope. */
export function readSettingsFile(text: string, root: string): FileSettings | null {
  const ws = readEnvelope(text, (p) => normalizeStoredSettings(p), root, "workspace");
  if (!ws) return null;
  const ai = readEnvelope(text, (p) => decodeAiSettings(p), root, "ai");
  const file: FileSettings = { updatedAt: ws.updatedAt, workspace: ws.payload, ai: ai?.payload ?? null };
  if (ws.clampedFrom !== undefined) file.clampedFrom = ws.clampedFrom;
  return file;
}

/** The file text this device writes: no credential in either member. */
export function encodeSettingsFile(updatedAt: number, workspace: StoredSettings, ai: AiSettings): string {
  return encodeEnvelopeMembers(updatedAt, { workspace: withoutWebhook(normalizeStoredSettings(workspace)), ai: withoutCredentials(ai) });
}

/**
 * Moves the credentials a file carries to their stores: all of them when the file is being
 * applied, else only those this device has none for. Answers whether the file carried any and
 * whether every one was taken.
 */
async function moveFileCredentials(root: string, file: FileSettings, applying: boolean): Promise<{ carried: boolean; allMoved: boolean }> {
  const found: Array<[ReturnType<typeof webhookRef>, string]> = [];
  const webhook = file.workspace.discordWebhookUrl;
  if (typeof webhook === "string" && webhook) found.push([webhookRef(root), webhook]);
  for (const p of file.ai?.profiles ?? []) if (p.apiKey) found.push([providerRef(root, p.id), p.apiKey]);
  if (file.ai?.transcribe.transcribeApiKey) found.push([transcriptionRef(root), file.ai.transcribe.transcribeApiKey]);
  let allMoved = true;
  for (const [ref, value] of found) {
    const current = credentialValue(ref);
    if (current === value || (!applying && current !== "")) continue;
    if (!(await keepCredential(ref, value))) allMoved = false;
  }
  return { carried: found.length > 0, allMoved };
}

export interface SettingsSync {
  pull(): Promise<void>;
  push(): Promise<void>;
  stop(): void;
}

const idle: SettingsSync = { pull: async () => {}, push: async () => {}, stop: () => {} };

/** Starts synchronising a root's settings file; the answer stops it. */
export function startSettingsSync(root: string): SettingsSync {
  if (!isSyncedRoot(root)) return idle;
  let stopped = false;
  let lastPull = 0;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let pushing: Promise<void> = Promise.resolve();
  // the written stamp of the far-future file applied last (read as now, it would be newer at
  // every pull while it stays in place)
  let appliedFuture: number | undefined;

  /** Answers whether the file was written, or needs no write (false: the write failed). */
  const pushOnce = async (): Promise<boolean> => {
    if (stopped) return true;
    const current = await readWorkspaceText(root, SETTINGS_FILE);
    if (stopped || (current != null && isOtherVersion(current))) return true;
    const workspace = normalizeStoredSettings(jsonStorage.get(workspaceSettingsKey(root)));
    const ai = readAiSettingsValue(jsonStorage.get(aiSettingsKey(root)));
    const at = Date.now();
    markSelfWrite();
    try {
      await getWorkspaceApi(root).writeTextFile(SETTINGS_FILE, encodeSettingsFile(at, workspace, ai));
    } catch {
      return false;
    }
    writeTolerant(settingsStampKey(root), String(at));
    return true;
  };
  // a failed write is retried, and the status bar hears of three in a row
  const retry = pushRetry(root, SETTINGS_FILE, () => void push());
  const push = (): Promise<void> =>
    (pushing = pushing.then(async () => {
      retry.starting();
      retry.settle(await pushOnce().catch(() => false));
    }));

  const pullOnce = async () => {
    lastPull = Date.now();
    // the session knows this root's credentials, and legacy clear copies are moved, before a
    // file may replace the local copies
    await prepareCredentials(root);
    const text = await readWorkspaceText(root, SETTINGS_FILE);
    if (text == null || stopped) return;
    const file = readSettingsFile(text, root);
    if (!file) return;
    const sameFuture = file.clampedFrom !== undefined && file.clampedFrom === appliedFuture;
    const newer = !sameFuture && isNewer(file, readStoredStamp(settingsStampKey(root)));
    const moved = await moveFileCredentials(root, file, newer);
    if (stopped) return;
    if (newer) {
      if (!writeTolerant(workspaceSettingsKey(root), JSON.stringify(withoutWebhook(file.workspace)))) return;
      if (file.ai && !writeTolerant(aiSettingsKey(root), JSON.stringify(withoutCredentials(file.ai)))) return;
      writeTolerant(settingsStampKey(root), String(file.updatedAt));
      appliedFuture = file.clampedFrom;
      dispatchStoreChange(SETTINGS_APPLIED, root);
    }
    // the file loses its credentials only once every one is in its store
    if (moved.carried && moved.allMoved) await push();
  };
  const pull = () => pullOnce().catch(() => {});

  const onChanged = () => {
    if (timer != null) clearTimeout(timer);
    timer = setTimeout(() => {
      timer = null;
      if (!stopped) void push();
    }, SETTINGS_PUSH_DELAY_MS);
  };
  const onFocus = () => {
    if (!stopped && Date.now() - lastPull >= SETTINGS_FOCUS_PULL_MS) void pull();
  };
  const unsubscribe = subscribeStoreChange(SETTINGS_CHANGED, root, onChanged);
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

/** Synchronises the settings file of the main root while mounted. */
export function useSettingsSync(root: string): void {
  useEffect(() => {
    const sync = startSettingsSync(root);
    return () => sync.stop();
  }, [root]);
}
