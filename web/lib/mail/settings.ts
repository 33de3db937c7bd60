// The mail accounts as a setting (`mail_settings_get` / `mail_settings_set`): each account a
// Maildir folder with its name and addresses, and the desktop's mail identities offered as new ones.
import { invoke } from "@/lib/client";

export interface MailAccountSetting {
  id: string;
  name: string;
  fullName: string;
  emailAddresses: string[];
  maildir: string;
  enabled: boolean;
}

export interface MailIdentityOffer {
  id: string;
  name: string;
  fullName: string;
  address: string;
  maildir: string | null;
}

export interface MailSettings {
  accounts: MailAccountSetting[];
  offered: MailIdentityOffer[];
}

type Obj = Record<string, unknown>;
const isObject = (v: unknown): v is Obj => typeof v === "object" && v !== null && !Array.isArray(v);
const text = (v: unknown): string => (typeof v === "string" ? v : "");

function setting(raw: unknown): MailAccountSetting | null {
  if (!isObject(raw) || text(raw.id) === "") return null;
  return {
    id: text(raw.id),
    name: text(raw.name),
    fullName: text(raw.fullName),
    emailAddresses: Array.isArray(raw.emailAddresses) ? raw.emailAddresses.filter((a): a is string => typeof a === "string") : [],
    maildir: text(raw.maildir),
    enabled: raw.enabled !== false,
  };
}

function offer(raw: unknown): MailIdentityOffer | null {
  if (!isObject(raw) || text(raw.id) === "") return null;
  return {
    id: text(raw.id),
    name: text(raw.name),
    fullName: text(raw.fullName),
    address: text(raw.address),
    maildir: typeof raw.maildir === "string" && raw.maildir !== "" ? raw.maildir : null,
  };
}

const settings = (raw: unknown): MailAccountSetting[] =>
  (Array.isArray(raw) ? raw : []).map(setting).filter((a): a is MailAccountSetting => a !== null);

export async function readMailSettings(): Promise<MailSettings> {
  const answer = await invoke("mail_settings_get");
  const obj = isObject(answer) ? answer : {};
  return {
    accounts: settings(obj.accounts),
    offered: (Array.isArray(obj.offered) ? obj.offered : []).map(offer).filter((o): o is MailIdentityOffer => o !== null),
  };
}

/** Saves the whole list; answers the accounts as stored (ids and addresses trimmed). */
export async function saveMailSettings(accounts: readonly MailAccountSetting[]): Promise<MailAccountSetting[]> {
  return settings(await invoke("mail_settings_set", { accounts: accounts.map((a) => ({ ...a })) }));
}

/** A new account from an offered identity (its folder left for the user when EDS gives none). */
export const accountFromOffer = (o: MailIdentityOffer): MailAccountSetting => ({
  id: o.id,
  name: o.name,
  fullName: o.fullName,
  emailAddresses: o.address ? [o.address] : [],
  maildir: o.maildir ?? "",
  enabled: true,
});

/** An empty account with a fresh id. */
export const blankAccount = (): MailAccountSetting => ({
  id: `mail-${Date.now().toString(36)}${Math.random().toString(36).slice(2, 6)}`,
  name: "",
  fullName: "",
  emailAddresses: [],
  maildir: "",
  enabled: true,
});

/** The native folder dialog; null when cancelled. */
export async function pickMaildirFolder(title: string): Promise<string | null> {
  const answer = await invoke("plugin:dialog|open", { options: { directory: true, multiple: false, title } });
  return typeof answer === "string" ? answer : null;
}
