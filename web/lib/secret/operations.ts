// What a user does with a secret note: convert, unlock (password or passkey), save while
// unlocked, remove the encryption, add or remove the passkey, lock. Each reads and writes the note
// through the workspace API of its root (the data layer's save marks the own write before and
// after). The cache never sees plaintext of a secret note: its document holds the envelope body,
// and the link index keeps no text of it.
import type { QueryClient } from "@tanstack/react-query";

import { getWorkspaceApi, invalidateNote, saveNote, workspaceKeys, type NoteMeta } from "@/lib/workspace";

import {
  addPasskeySlot,
  createEnvelope,
  isSecretMeta,
  markSecret,
  openWithPasskey,
  openWithPassword,
  parseEnvelope,
  reencrypt,
  removePasskeySlot,
  renderEnvelope,
  type SecretEnvelope,
  type SecretPayload,
  unmarkSecret,
} from "./envelope";
import { assertPasskey, registerPasskey } from "./passkey";
import { deleteUnlockEntry, getUnlockEntry, setUnlockEntry, unlockKey, updateUnlockEntry, type UnlockEntry } from "./store";

export const ALREADY_SECRET = "This note is already a secret note.";
export const NOT_SECRET = "This is not a valid secret note.";
export const NO_PASSKEY = "No passkey is registered for this note.";
export const LOCKED = "Cannot save: the secret note is locked.";
export const REMOVE_WHILE_LOCKED = "Encryption can only be removed while the note is unlocked.";

const now = () => new Date().toISOString();

/**
 * The writes of each unlocked note run one after another (a save never writes over a passkey slot
 * added meanwhile); a lock waits for the last one.
 */
const queue = new Map<string, Promise<unknown>>();

function serial<T>(root: string, relPath: string, work: () => Promise<T>): Promise<T> {
  const key = unlockKey(root, relPath);
  const run = (queue.get(key) ?? Promise.resolve()).then(work);
  const settled = run.catch(() => undefined);
  queue.set(key, settled);
  void settled.then(() => queue.get(key) === settled && queue.delete(key));
  return run;
}

/** Writes the envelope under the marked meta, with no blocks. */
function writeEnvelope(queryClient: QueryClient, root: string, relPath: string, meta: NoteMeta, envelope: SecretEnvelope) {
  return saveNote(queryClient, root, { relPath, meta, markdownBody: renderEnvelope(envelope), blocks: null });
}

function entryOrThrow(root: string, relPath: string, message: string): UnlockEntry {
  const entry = getUnlockEntry(root, relPath);
  if (!entry) throw new Error(message);
  return entry;
}

export async function convertToSecret(queryClient: QueryClient, root: string, relPath: string, password: string): Promise<void> {
  const doc = await getWorkspaceApi(root).readNote(relPath);
  if (isSecretMeta(doc.meta)) throw new Error(ALREADY_SECRET);
  const payload: SecretPayload = { markdownBody: doc.markdownBody, blocks: doc.blocks ?? [] };
  const { envelope, dek } = await createEnvelope(password, payload);
  const meta = { ...markSecret(doc.meta), updated: now() };
  await writeEnvelope(queryClient, root, relPath, meta, envelope);
  setUnlockEntry(root, relPath, { dek, envelope, payload, meta });
  await Promise.all([invalidateNote(queryClient, root, relPath), queryClient.invalidateQueries({ queryKey: workspaceKeys.linkIndex(root) })]);
}

async function readEnvelope(root: string, relPath: string): Promise<{ meta: NoteMeta; envelope: SecretEnvelope }> {
  const doc = await getWorkspaceApi(root).readNote(relPath);
  const envelope = parseEnvelope(doc.markdownBody);
  if (!envelope) throw new Error(NOT_SECRET);
  return { meta: doc.meta, envelope };
}

export async function unlockWithPassword(root: string, relPath: string, password: string): Promise<void> {
  const { meta, envelope } = await readEnvelope(root, relPath);
  const { dek, payload } = await openWithPassword(envelope, password);
  setUnlockEntry(root, relPath, { dek, envelope, payload, meta });
}

export async function unlockWithPasskey(root: string, relPath: string): Promise<void> {
  const { meta, envelope } = await readEnvelope(root, relPath);
  const slot = envelope.passkey;
  if (!slot) throw new Error(NO_PASSKEY);
  const prf = await assertPasskey({ credentialId: slot.credentialId, prfSalt: slot.prfSalt, transports: slot.transports });
  const { dek, payload } = await openWithPasskey(envelope, prf);
  setUnlockEntry(root, relPath, { dek, envelope, payload, meta });
}

/** The editor's save of an unlocked note (the caller sets `updated`). */
export function saveUnlockedNote(
  queryClient: QueryClient,
  root: string,
  relPath: string,
  args: { meta: NoteMeta; markdownBody: string; blocks: unknown[] },
): Promise<void> {
  return serial(root, relPath, async () => {
    const entry = entryOrThrow(root, relPath, LOCKED);
    const payload: SecretPayload = { markdownBody: args.markdownBody, blocks: args.blocks };
    const envelope = await reencrypt(entry.envelope, entry.dek, payload);
    const meta = markSecret(args.meta);
    await writeEnvelope(queryClient, root, relPath, meta, envelope);
    updateUnlockEntry(root, relPath, { payload, envelope, meta });
  });
}

export async function removeEncryption(queryClient: QueryClient, root: string, relPath: string): Promise<void> {
  entryOrThrow(root, relPath, REMOVE_WHILE_LOCKED);
  await serial(root, relPath, async () => {
    const entry = entryOrThrow(root, relPath, REMOVE_WHILE_LOCKED);
    const meta = { ...unmarkSecret(entry.meta), updated: now() };
    await saveNote(queryClient, root, { relPath, meta, markdownBody: entry.payload.markdownBody, blocks: entry.payload.blocks });
    deleteUnlockEntry(root, relPath);
  });
  await Promise.all([
    invalidateNote(queryClient, root, relPath),
    queryClient.invalidateQueries({ queryKey: workspaceKeys.linkIndex(root) }),
    queryClient.invalidateQueries({ queryKey: workspaceKeys.noteLists }),
  ]);
}

/** Writes the entry's envelope changed by `change` (after the writes before it). */
async function saveSlots(queryClient: QueryClient, root: string, relPath: string, change: (entry: UnlockEntry) => Promise<SecretEnvelope | null>) {
  await serial(root, relPath, async () => {
    const entry = entryOrThrow(root, relPath, LOCKED);
    const envelope = await change(entry);
    if (!envelope) return;
    const meta = { ...entry.meta, updated: now() };
    await writeEnvelope(queryClient, root, relPath, meta, envelope);
    updateUnlockEntry(root, relPath, { envelope, meta });
  });
  await invalidateNote(queryClient, root, relPath);
}

export async function addPasskey(queryClient: QueryClient, root: string, relPath: string): Promise<void> {
  const entry = entryOrThrow(root, relPath, LOCKED);
  // the prompt may take a while; the editor's saves go on meanwhile, and a lock meanwhile wins
  const details = await registerPasskey(entry.meta.title || relPath);
  await saveSlots(queryClient, root, relPath, (current) => addPasskeySlot(current.envelope, current.dek, details));
}

export async function removePasskey(queryClient: QueryClient, root: string, relPath: string): Promise<void> {
  entryOrThrow(root, relPath, LOCKED);
  await saveSlots(queryClient, root, relPath, async (entry) => (entry.envelope.passkey ? removePasskeySlot(entry.envelope) : null));
}

/**
 * Locks the note: `flush` (the editor's pending save, when it holds unsaved changes) runs first,
 * then the last save is waited for, then the plaintext and the key are dropped.
 */
export async function lockNote(root: string, relPath: string, flush?: () => Promise<void>): Promise<void> {
  try {
    await flush?.();
  } finally {
    await queue.get(unlockKey(root, relPath));
    deleteUnlockEntry(root, relPath);
  }
}
