// The SSH connection form: when it may be submitted, the profile it saves, and the save itself
// with its secret (the keyring, or a passkey vault), so that nothing is stored on a failed save.
import type { PasskeyVault, SecretStore, SshAuth, SshProfile } from "./sshProfiles";
import { unsafeSshWord } from "./sshProfiles";

export interface SshForm {
  name: string;
  host: string;
  port: string;
  user: string;
  keyPath: string;
  auth: SshAuth;
  secretStore: SecretStore;
  password: string;
}

export const EMPTY_FORM: SshForm = { name: "", host: "", port: "22", user: "", keyPath: "", auth: "key", secretStore: "keychain", password: "" };

export function formOf(p: SshProfile): SshForm {
  return {
    name: p.name,
    host: p.host,
    port: String(p.port),
    user: p.user,
    keyPath: p.keyPath ?? "",
    auth: p.auth ?? "key",
    secretStore: p.secretStore ?? "keychain",
    password: "",
  };
}

/** A password must be typed for a new password profile, or when one becomes one or changes its store. */
export function passwordRequired(form: SshForm, editing: SshProfile | null): boolean {
  if (form.auth !== "password") return false;
  if (!editing) return true;
  return (editing.auth ?? "key") !== "password" || (editing.secretStore ?? "keychain") !== form.secretStore;
}

/** Why the host or user is refused ("" when both are fine): a leading "-" would make it an ssh option. */
export function badWord(form: SshForm): "host" | "user" | "" {
  if (unsafeSshWord(form.host.trim())) return "host";
  if (unsafeSshWord(form.user.trim())) return "user";
  return "";
}

export function canSubmit(form: SshForm, editing: SshProfile | null, busy: boolean): boolean {
  if (busy || !form.host.trim() || !form.user.trim() || badWord(form)) return false;
  return !passwordRequired(form, editing) || form.password !== "";
}

/** The profile the form saves (without its vault). */
export function profileFromForm(form: SshForm, editing: SshProfile | null, newId: () => string = () => crypto.randomUUID()): SshProfile {
  const host = form.host.trim();
  const user = form.user.trim();
  const port = Number.parseInt(form.port, 10);
  const keyPath = form.keyPath.trim();
  const p: SshProfile = {
    id: editing?.id ?? newId(),
    name: form.name.trim() || `${user}@${host}`,
    host,
    port: port > 0 ? port : 22,
    user,
    auth: form.auth,
  };
  if (keyPath && form.auth !== "password") p.keyPath = keyPath;
  if (form.auth === "password") p.secretStore = form.secretStore;
  return p;
}

export interface SaveDeps {
  setSecret(id: string, password: string): Promise<void>;
  deleteSecret(id: string): Promise<void>;
  registerVault(name: string, password: string): Promise<PasskeyVault>;
  write(profile: SshProfile, isNew: boolean): void;
}

/**
 * Saves the form: the secret first (a keyring item, or a vault made with the passkey), then the
 * profile; a keyring item the profile no longer uses is deleted (a failure there is ignored).
 * Throws, having stored nothing, when the secret could not be kept.
 */
export async function saveProfile(form: SshForm, editing: SshProfile | null, deps: SaveDeps): Promise<SshProfile> {
  const profile = profileFromForm(form, editing);
  const wasKeychain = editing != null && editing.auth === "password" && (editing.secretStore ?? "keychain") === "keychain";
  if (form.auth === "password" && form.secretStore === "passkey") {
    if (form.password) profile.vault = await deps.registerVault(profile.name, form.password);
    else if (editing?.vault) profile.vault = editing.vault;
  } else if (form.auth === "password" && form.password) await deps.setSecret(profile.id, form.password);
  deps.write(profile, editing == null);
  const usesKeychain = form.auth === "password" && form.secretStore === "keychain";
  if (wasKeychain && !usesKeychain) await deps.deleteSecret(profile.id).catch(() => {});
  return profile;
}
