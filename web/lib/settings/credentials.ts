// Where credentials live: a provider profile's API key, the transcription key and the Discord
// webhook address. On the desktop they go to the keyring through the back end's credential
// commands; in a browser they are sealed (sealed.ts) under a key of their own in local storage.
// Neither copy of the settings (local storage, `.orvane/settings.json`) ever holds them. When the
// keyring is missing or refuses, the value is kept for this session only and the problem is told.
import { errorText, invoke, isBuilt, isDesktop, seal, unseal, writeTolerant } from "@/lib/client";

/** "share": the share server's token, kept per server address (given as the root). */
export type CredentialKind = "provider" | "transcription" | "webhook" | "share";

/** The id of the workspace-wide credentials (the transcription key, the webhook address). */
export const WORKSPACE_CREDENTIAL_ID = "workspace";

export interface CredentialRef {
  root: string;
  kind: CredentialKind;
  id: string;
}

export interface CredentialStore {
  get(ref: CredentialRef): Promise<string | null>;
  set(ref: CredentialRef, value: string): Promise<void>;
  delete(ref: CredentialRef): Promise<void>;
}

/** The local-storage key of a sealed credential (browser). */
export function sealedCredentialKey({ root, kind, id }: CredentialRef): string {
  return `orvane:credential:${kind}:${id}:${root}`;
}

/** Browser: AES-GCM sealed text under the credential's own key. */
export const sealedStore: CredentialStore = {
  async get(ref) {
    let text: string | null = null;
    try {
      text = localStorage.getItem(sealedCredentialKey(ref));
    } catch {
      return null;
    }
    return text == null ? null : unseal(text);
  },
  async set(ref, value) {
    if (!writeTolerant(sealedCredentialKey(ref), await seal(value))) throw new Error("local storage refused the sealed value");
  },
  async delete(ref) {
    try {
      localStorage.removeItem(sealedCredentialKey(ref));
    } catch {
      // nothing stored
    }
  },
};

// The keyring commands of the back end's credential module; a shell without them fails the call
// with a reason instead of reaching "Command … not found".
type KeyringCommand = "credential_set" | "credential_get" | "credential_delete";
function keyring<R>(cmd: KeyringCommand, args: object): Promise<R> {
  if (!isBuilt(cmd)) return Promise.reject(new Error(`${cmd} is not available in this build`));
  return (invoke as (c: string, a: object) => Promise<R>)(cmd, args);
}

// Only a provider key names an AI profile: the back end refuses an `id` for the other kinds.
const keyringArgs = ({ root, kind, id }: CredentialRef) => (kind === "provider" ? { root, kind, id } : { root, kind });

/** Desktop: the keyring (Secret Service) through the back end. */
export const keyringStore: CredentialStore = {
  async get(ref) {
    const value = await keyring<string | null>("credential_get", keyringArgs(ref));
    return typeof value === "string" && value !== "" ? value : null;
  },
  async set(ref, value) {
    await keyring("credential_set", { ...keyringArgs(ref), value });
  },
  async delete(ref) {
    await keyring("credential_delete", keyringArgs(ref));
  },
};

let override: CredentialStore | null = null;

/** The store for this page: the keyring on the desktop, sealed local storage in a browser. */
export function credentialStore(): CredentialStore {
  return override ?? (isDesktop() ? keyringStore : sealedStore);
}

/** Replaces the store (tests); null restores the page's own. */
export function setCredentialStoreForTest(store: CredentialStore | null): void {
  override = store;
}

// ---- the session's view of the credentials, per root ----

const values = new Map<string, string>();
const loaded = new Map<string, Promise<void>>();
const listeners = new Set<() => void>();
let problem: string | null = null;
let version = 0;

const slot = ({ root, kind, id }: CredentialRef) => `${root}\u0000${kind}\u0000${id}`;

function changed(): void {
  version++;
  for (const l of [...listeners]) l();
}

export function subscribeCredentials(listener: () => void): () => void {
  listeners.add(listener);
  return () => void listeners.delete(listener);
}

export function credentialsVersion(): number {
  return version;
}

/** The reason the keyring could not keep a credential, when the last attempt failed; else null. */
export function credentialProblem(): string | null {
  return problem;
}

function noteOutcome(error: unknown | null): void {
  const next = error == null ? null : errorText(error);
  if (next !== problem) {
    problem = next;
    changed();
  }
}

/** The credential as this session knows it ("" for none). */
export function credentialValue(ref: CredentialRef): string {
  return values.get(slot(ref)) ?? "";
}

/** Reads the given credentials of a root from the store once; later calls reuse the first read. */
export function loadCredentials(root: string, refs: readonly CredentialRef[]): Promise<void> {
  const missing = refs.filter((r) => !loaded.has(slot(r)));
  if (!missing.length) return Promise.all(refs.map((r) => loaded.get(slot(r)))).then(() => {});
  const store = credentialStore();
  for (const ref of missing) {
    loaded.set(
      slot(ref),
      store.get(ref).then(
        (value) => {
          if (value && !values.has(slot(ref))) {
            values.set(slot(ref), value);
            changed();
          }
        },
        (e) => noteOutcome(e),
      ),
    );
  }
  void root;
  return Promise.all(refs.map((r) => loaded.get(slot(r)))).then(() => {});
}

/**
 * Keeps a credential: at once for this session, then in the store (an empty value deletes it).
 * Answers whether the store took it; on failure the session keeps the value and the problem is told.
 */
export async function keepCredential(ref: CredentialRef, value: string): Promise<boolean> {
  const before = values.get(slot(ref)) ?? "";
  if (value) values.set(slot(ref), value);
  else values.delete(slot(ref));
  loaded.set(slot(ref), Promise.resolve());
  if (before !== value) changed();
  try {
    if (value) await credentialStore().set(ref, value);
    else await credentialStore().delete(ref);
    noteOutcome(null);
    return true;
  } catch (e) {
    noteOutcome(e);
    return false;
  }
}

/** Forgets everything this session knows (tests, and a page that switches stores). */
export function resetCredentialsForTest(): void {
  values.clear();
  loaded.clear();
  problem = null;
  changed();
}
