// The workspace settings and AI settings stores of one workspace root. Both keep their copy in
// local storage without credentials and merge the credentials back in from the session's view of
// the credential store; a change announces "orvane:settings-changed" for the root (the settings
// file's synchroniser pushes it) and a copy applied from the file arrives as "orvane:settings-applied".
import { useCallback, useEffect, useMemo, useState } from "react";

import { appliedEvent, changedEvent, dispatchStoreChange, jsonStorage, subscribeStoreChange, writeTolerant } from "@/lib/client";

import { type AiProfile, type AiSettings, decodeAiSettings, readAiSettingsValue, withoutCredentials } from "./aiSettings";
import { type CredentialRef, WORKSPACE_CREDENTIAL_ID, credentialValue, keepCredential, loadCredentials, subscribeCredentials } from "./credentials";
import { normalizeStoredSettings, storedSlice, withSlicePatch, type SettingsSlice, type SliceContext, type StoredSettings } from "./slice";
import "./slices";
import { agentSettings } from "./slices/agent";

export const SETTINGS_CHANGED = changedEvent("settings");
export const SETTINGS_APPLIED = appliedEvent("settings");

export const workspaceSettingsKey = (root: string) => `orvane:workspace-settings:${root}`;
export const aiSettingsKey = (root: string) => `orvane:ai-settings:${root}`;

export const webhookRef = (root: string): CredentialRef => ({ root, kind: "webhook", id: WORKSPACE_CREDENTIAL_ID });
export const transcriptionRef = (root: string): CredentialRef => ({ root, kind: "transcription", id: WORKSPACE_CREDENTIAL_ID });
export const providerRef = (root: string, profileId: string): CredentialRef => ({ root, kind: "provider", id: profileId });

/** The credentials a root's settings name. */
export function credentialRefs(root: string): CredentialRef[] {
  const ai = readAiSettingsValue(jsonStorage.get(aiSettingsKey(root)));
  return [webhookRef(root), transcriptionRef(root), ...ai.profiles.map((p) => providerRef(root, p.id))];
}

/** The stored workspace settings without their credential. */
export function withoutWebhook(s: StoredSettings): StoredSettings {
  const { discordWebhookUrl: _, ...rest } = s;
  return rest;
}

const webhookOf = (s: StoredSettings) => (typeof s.discordWebhookUrl === "string" ? s.discordWebhookUrl : "");

// ---- workspace settings: one object per root, read and written through the features' slices ----

/** The normalised settings object of a root with the webhook address merged back; {} without a root. */
export function readStoredSettings(root: string): StoredSettings {
  if (!root) return {};
  const stored = normalizeStoredSettings(jsonStorage.get(workspaceSettingsKey(root)));
  const webhook = credentialValue(webhookRef(root)) || stored.discordWebhookUrl;
  return normalizeStoredSettings({ ...stored, discordWebhookUrl: webhook });
}

/** A slice's values in a root's settings, defaults filled in. */
export function readSettingsSlice<S extends object, E extends object>(root: string, slice: SettingsSlice<S, E>, ctx: SliceContext = {}): E {
  return slice.effective(storedSlice(slice, readStoredSettings(root)), ctx);
}

/**
 * Merges a change into a slice, normalises it (the other slices' keys stay as they are), keeps
 * the webhook address as a credential and announces the change.
 */
export function setSettingsSlice<S extends object>(root: string, slice: SettingsSlice<S, object>, patch: Partial<S>): StoredSettings {
  if (!root) return {};
  const current = readStoredSettings(root);
  const next = withSlicePatch(slice, current, patch);
  const stored = normalizeStoredSettings(jsonStorage.get(workspaceSettingsKey(root)));
  if (webhookOf(next) !== webhookOf(current)) void keepCredential(webhookRef(root), webhookOf(next));
  // a clear address still waiting to be moved stays where it is until its store takes it
  const keepLegacy = webhookOf(stored) !== "" && webhookOf(stored) === webhookOf(next);
  const copy = keepLegacy ? next : withoutWebhook(next);
  writeTolerant(workspaceSettingsKey(root), JSON.stringify(copy));
  dispatchStoreChange(SETTINGS_CHANGED, root);
  return next;
}

// ---- AI settings ----

/** The AI settings of a root with the keys merged back (a clear key not moved yet still counts). */
export function readAiSettings(root: string): AiSettings {
  const stored = readAiSettingsValue(root ? jsonStorage.get(aiSettingsKey(root)) : null);
  if (!root) return stored;
  return {
    ...stored,
    profiles: stored.profiles.map((p) => ({ ...p, apiKey: credentialValue(providerRef(root, p.id)) || p.apiKey })),
    transcribe: { ...stored.transcribe, transcribeApiKey: credentialValue(transcriptionRef(root)) || stored.transcribe.transcribeApiKey },
  };
}

/**
 * Stores the whole object: changed keys go to the credential store, a removed profile's key is
 * deleted there, and the local copy carries no key (except a clear one that is still waiting to
 * be moved, unchanged).
 */
export function writeAiSettings(root: string, next: AiSettings): AiSettings {
  if (!root) return next;
  const before = readAiSettings(root);
  const storedRaw = decodeAiSettings(jsonStorage.get(aiSettingsKey(root)));
  const keyOf = (s: AiSettings | null, id: string) => s?.profiles.find((p) => p.id === id)?.apiKey ?? "";
  for (const p of next.profiles) {
    if (p.apiKey !== keyOf(before, p.id)) void keepCredential(providerRef(root, p.id), p.apiKey);
  }
  for (const p of before.profiles) {
    if (!next.profiles.some((q) => q.id === p.id)) void keepCredential(providerRef(root, p.id), "");
  }
  if (next.transcribe.transcribeApiKey !== before.transcribe.transcribeApiKey) {
    void keepCredential(transcriptionRef(root), next.transcribe.transcribeApiKey);
  }
  const copy = withoutCredentials(next);
  copy.profiles = copy.profiles.map((p: AiProfile) => {
    const legacy = keyOf(storedRaw, p.id);
    return legacy && legacy === keyOf(next, p.id) ? { ...p, apiKey: legacy } : p;
  });
  const legacyTranscribe = storedRaw?.transcribe.transcribeApiKey ?? "";
  if (legacyTranscribe && legacyTranscribe === next.transcribe.transcribeApiKey)
    copy.transcribe = { ...copy.transcribe, transcribeApiKey: legacyTranscribe };
  writeTolerant(aiSettingsKey(root), JSON.stringify(copy));
  dispatchStoreChange(SETTINGS_CHANGED, root);
  return next;
}

// ---- legacy copies ----

/**
 * Moves credentials found in clear in the local copies to their store; each is removed from the
 * copy only once its store took it. Answers whether every one found was moved.
 */
export async function moveLegacyCredentials(root: string): Promise<boolean> {
  if (!root) return true;
  let allMoved = true;
  const ws = jsonStorage.get<Record<string, unknown>>(workspaceSettingsKey(root));
  const webhook = webhookOf(normalizeStoredSettings(ws));
  if (webhook || (ws && typeof ws === "object" && "discordWebhookUrl" in ws)) {
    const ok = webhook ? (credentialValue(webhookRef(root)) === webhook ? true : await keepCredential(webhookRef(root), webhook)) : true;
    if (ok) {
      const fresh = normalizeStoredSettings(jsonStorage.get(workspaceSettingsKey(root)));
      writeTolerant(workspaceSettingsKey(root), JSON.stringify(withoutWebhook(fresh)));
    } else allMoved = false;
  }
  const ai = decodeAiSettings(jsonStorage.get(aiSettingsKey(root)));
  if (!ai) return allMoved;
  const moved = new Set<string>();
  let transcribeMoved = false;
  for (const p of ai.profiles) {
    if (!p.apiKey) continue;
    if (await keepCredential(providerRef(root, p.id), p.apiKey)) moved.add(p.id);
    else allMoved = false;
  }
  if (ai.transcribe.transcribeApiKey) {
    transcribeMoved = await keepCredential(transcriptionRef(root), ai.transcribe.transcribeApiKey);
    if (!transcribeMoved) allMoved = false;
  }
  if (moved.size || transcribeMoved) {
    const fresh = decodeAiSettings(jsonStorage.get(aiSettingsKey(root))) ?? ai;
    const copy: AiSettings = {
      ...fresh,
      profiles: fresh.profiles.map((p) => (moved.has(p.id) ? { ...p, apiKey: "" } : p)),
      transcribe: transcribeMoved ? { ...fresh.transcribe, transcribeApiKey: "" } : fresh.transcribe,
    };
    writeTolerant(aiSettingsKey(root), JSON.stringify(copy));
  }
  return allMoved;
}

const preparing = new Map<string, Promise<void>>();

/** Loads a root's credentials into the session and moves the legacy clear copies (one run at a time per root). */
export function prepareCredentials(root: string): Promise<void> {
  if (!root) return Promise.resolve();
  const running = preparing.get(root);
  if (running) return running;
  const run = (async () => {
    await loadCredentials(root, credentialRefs(root));
    await moveLegacyCredentials(root);
  })().finally(() => preparing.delete(root));
  preparing.set(root, run);
  return run;
}

// ---- hooks ----

function useRootStore<T>(root: string, read: (root: string) => T): T {
  const [value, setValue] = useState(() => read(root));
  useEffect(() => {
    const reload = () => setValue(read(root));
    reload();
    const offs = [
      subscribeStoreChange(SETTINGS_APPLIED, root, reload),
      subscribeStoreChange(SETTINGS_CHANGED, root, reload),
      subscribeCredentials(reload),
    ];
    return () => offs.forEach((off) => off());
  }, [root, read]);
  return value;
}

/** A slice of a root's settings (defaults filled in) and its setter (a partial change merged in). */
export function useSettingsSlice<S extends object, E extends object>(
  root: string,
  slice: SettingsSlice<S, E>,
  ctx: SliceContext = {},
): [E, (patch: Partial<S>) => void] {
  const stored = useRootStore(root, readStoredSettings);
  const { displayName } = ctx;
  const value = useMemo(() => slice.effective(storedSlice(slice, stored), { displayName }), [stored, slice, displayName]);
  const set = useCallback((patch: Partial<S>) => void setSettingsSlice(root, slice, patch), [root, slice]);
  return [value, set];
}

/** The AI settings of a root and a function that applies an update to the current object. */
export function useAiSettings(root: string): [AiSettings, (update: (s: AiSettings) => AiSettings) => void] {
  const value = useRootStore(root, readAiSettings);
  const update = useCallback((fn: (s: AiSettings) => AiSettings) => void writeAiSettings(root, fn(readAiSettings(root))), [root]);
  return [value, update];
}

/** The master's memory-context switch of a root's settings (`masterMemoryCompactContext`), read, written and watched. */
export const memoryContextSetting = {
  read: (root: string): boolean => readSettingsSlice(root, agentSettings).masterMemoryCompactContext,
  write: (root: string, compact: boolean): void => void setSettingsSlice(root, agentSettings, { masterMemoryCompactContext: compact }),
  subscribe(root: string, listener: () => void): () => void {
    const offs = [subscribeStoreChange(SETTINGS_CHANGED, root, listener), subscribeStoreChange(SETTINGS_APPLIED, root, listener)];
    return () => offs.forEach((off) => off());
  },
};
