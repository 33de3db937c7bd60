// Saved SSH connections, per machine under "orvane:ssh-profiles": reading with validation and
// dedupe, the one-time merge of the old per-workspace lists, the writes (each followed by the
// change event) and the ssh argument list a profile gives.
import { SETTINGS_EVENTS, writeTolerant } from "@/lib/client";

import type { SshProfileInfo } from "./launch";

export const SSH_PROFILES_KEY = "orvane:ssh-profiles";
export const SSH_MIGRATION_KEY = "orvane:ssh-profiles-global-migration-v1";

export type SshAuth = "key" | "password" | "fido2";
export type SecretStore = "keychain" | "passkey";

export interface PasskeyVault {
  credentialId: string;
  prfSalt: string;
  iv: string;
  ciphertext: string;
  transports?: string[];
}

export interface SshProfile {
  id: string;
  name: string;
  host: string;
  port: number;
  user: string;
  keyPath?: string;
  auth?: SshAuth;
  secretStore?: SecretStore;
  vault?: PasskeyVault;
}

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
const filled = (v: unknown): v is string => typeof v === "string" && v !== "";

function readVault(v: unknown): PasskeyVault | undefined {
  if (!isObject(v) || ![v.credentialId, v.prfSalt, v.iv, v.ciphertext].every(filled)) return undefined;
  const vault: PasskeyVault = {
    credentialId: v.credentialId as string,
    prfSalt: v.prfSalt as string,
    iv: v.iv as string,
    ciphertext: v.ciphertext as string,
  };
  if (Array.isArray(v.transports)) vault.transports = v.transports.filter((t): t is string => typeof t === "string");
  return vault;
}

/** Keeps the objects with the required fields; later duplicates of an id are dropped. */
export function parseProfiles(raw: unknown): SshProfile[] {
  if (!Array.isArray(raw)) return [];
  const out: SshProfile[] = [];
  const seen = new Set<string>();
  for (const e of raw) {
    if (!isObject(e) || ![e.id, e.name, e.host, e.user].every(filled) || seen.has(e.id as string)) continue;
    seen.add(e.id as string);
    const p: SshProfile = {
      id: e.id as string,
      name: e.name as string,
      host: e.host as string,
      port: typeof e.port === "number" && Number.isFinite(e.port) ? e.port : 22,
      user: e.user as string,
    };
    if (filled(e.keyPath)) p.keyPath = e.keyPath;
    if (e.auth === "key" || e.auth === "password" || e.auth === "fido2") p.auth = e.auth;
    if (e.secretStore === "keychain" || e.secretStore === "passkey") p.secretStore = e.secretStore;
    const vault = readVault(e.vault);
    if (vault) p.vault = vault;
    out.push(p);
  }
  return out;
}

function readList(storage: Storage, key: string): SshProfile[] {
  try {
    const text = storage.getItem(key);
    return text ? parseProfiles(JSON.parse(text)) : [];
  } catch {
    return [];
  }
}

/** Merges the old per-workspace lists into the global one, once (the marker says it ran). */
export function migrateProfiles(storage: Storage): void {
  try {
    if (storage.getItem(SSH_MIGRATION_KEY) === "1") return;
    const keys: string[] = [];
    for (let i = 0; i < storage.length; i++) {
      const k = storage.key(i);
      if (k && k.startsWith(SSH_PROFILES_KEY + ":")) keys.push(k);
    }
    const gathered = new Map<string, SshProfile>();
    for (const k of keys.sort()) for (const p of readList(storage, k)) if (!gathered.has(p.id)) gathered.set(p.id, p);
    const global = readList(storage, SSH_PROFILES_KEY).map((p) => gathered.get(p.id) ?? p);
    const known = new Set(global.map((p) => p.id));
    const merged = [...global, ...[...gathered.values()].filter((p) => !known.has(p.id))];
    storage.setItem(SSH_PROFILES_KEY, JSON.stringify(merged));
    storage.setItem(SSH_MIGRATION_KEY, "1");
  } catch {
    // the global list stays as it was; the merge runs again next time
  }
}

export function readProfiles(storage: Storage = localStorage): SshProfile[] {
  migrateProfiles(storage);
  return readList(storage, SSH_PROFILES_KEY);
}

function writeProfiles(list: SshProfile[], storage: Storage = localStorage): void {
  writeTolerant(SSH_PROFILES_KEY, JSON.stringify(list), storage);
  if (typeof window !== "undefined") window.dispatchEvent(new Event(SETTINGS_EVENTS.sshProfilesChanged));
}

export const sshProfiles = {
  list: () => readProfiles(),
  get: (id: string) => readProfiles().find((p) => p.id === id),
  add(profile: Omit<SshProfile, "id"> & { id?: string }): SshProfile {
    const made = { ...profile, id: profile.id || crypto.randomUUID() } as SshProfile;
    writeProfiles([...readProfiles(), made]);
    return made;
  },
  update(id: string, patch: Partial<SshProfile>): void {
    writeProfiles(readProfiles().map((p) => (p.id === id ? { ...p, ...patch, id } : p)));
  },
  remove(id: string): void {
    writeProfiles(readProfiles().filter((p) => p.id !== id));
  },
};

/** A host or user that ssh would read as an option, or one with a space or control character. */
export function unsafeSshWord(v: string): boolean {
  return v.startsWith("-") || /[\s\u0000-\u001f\u007f]/.test(v);
}

/**
 * The ssh arguments of a profile: the password options or the key, the port when not 22, then
 * "--" and user@host, so that a host or user can never be read as an option.
 */
export function sshArgs(p: Pick<SshProfile, "auth" | "keyPath" | "port" | "user" | "host">): string[] {
  const args: string[] = [];
  if (p.auth === "password") args.push("-o", "PreferredAuthentications=password,keyboard-interactive", "-o", "PubkeyAuthentication=no");
  else if (p.keyPath) args.push("-i", p.keyPath);
  if (p.port && p.port !== 22) args.push("-p", String(p.port));
  args.push("--", `${p.user}@${p.host}`);
  return args;
}

/** What the terminal pane reads of a profile. */
export function profileInfo(p: SshProfile): SshProfileInfo {
  return { id: p.id, name: p.name, auth: p.auth ?? "key", secretStore: p.secretStore ?? "keychain", args: sshArgs(p) };
}
