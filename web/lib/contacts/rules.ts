// The contacts panel's rules, without React: initials, search, the links of a detail's rows, the
// birthday as shown and the list's cache in local storage.
import { writeTolerant } from "@/lib/client";

import type { Contact } from "./client";

const CJK = /[\u3040-\u30ff\u3400-\u9fff\uac00-\ud7a3\uf900-\ufaff]/;

/** The avatar's letters of a name: "?" for none, one CJK character, else two letters. */
export function initials(name: string): string {
  const words = name.trim().split(/\s+/).filter(Boolean);
  if (words.length === 0) return "?";
  const first = Array.from(words[0]);
  if (CJK.test(first[0])) return first[0];
  if (words.length >= 2) return (first[0] + Array.from(words[words.length - 1])[0]).toUpperCase();
  return first.slice(0, 2).join("").toUpperCase();
}

/** The contacts that match a search: by their texts, failing that by the digits of a phone. */
export function searchContacts<T extends Contact>(contacts: readonly T[], query: string): T[] {
  const q = query.trim().toLowerCase();
  if (!q) return [...contacts];
  const digits = q.replace(/\D/g, "");
  return contacts.filter((c) => {
    const text = [c.displayName, c.organization, c.jobTitle, c.department, c.nickname, ...c.emails.map((e) => e.value)]
      .filter((v): v is string => typeof v === "string" && v !== "")
      .join(" ")
      .toLowerCase();
    if (text.includes(q)) return true;
    return digits !== "" && c.phones.some((p) => p.value.replace(/\D/g, "").includes(digits));
  });
}

/** The row's second line: the organisation, else the first phone, else the first e-mail. */
export function secondLine(c: Contact): string {
  return c.organization || c.phones[0]?.value || c.emails[0]?.value || "";
}

export const phoneHref = (value: string): string => `tel:${value.replace(/[^\d+]/g, "")}`;
export const emailHref = (value: string): string => `mailto:${value}`;
export const websiteHref = (value: string): string => (/^https?:\/\//i.test(value) ? value : `https://${value}`);

/** A birthday as shown: a yearless "--MM-DD" without its dashes. */
export const birthdayText = (value: string): string => value.replace(/^--/, "");

export const CONTACTS_CACHE_KEY = "orvane:contacts:list:v1";
/** The longest cached JSON text; a longer list is not kept. */
export const CONTACTS_CACHE_MAX = 300_000;

export interface ContactsCache {
  at: number;
  contacts: Contact[];
}

/** The cached list, when the stored value has an array `contacts` and a numeric `at`. */
export function readContactsCache(storage: Storage | undefined = globalThis.localStorage): ContactsCache | null {
  try {
    const text = storage?.getItem(CONTACTS_CACHE_KEY);
    if (!text) return null;
    const v: unknown = JSON.parse(text);
    if (v === null || typeof v !== "object") return null;
    const { at, contacts } = v as { at?: unknown; contacts?: unknown };
    if (typeof at !== "number" || !Number.isFinite(at) || !Array.isArray(contacts)) return null;
    return { at, contacts: contacts as Contact[] };
  } catch {
    return null;
  }
}

/** Keeps the list; a JSON text over the limit removes the stale entry instead. */
export function writeContactsCache(contacts: readonly Contact[], at: number, storage: Storage | undefined = globalThis.localStorage): void {
  if (!storage) return;
  try {
    const text = JSON.stringify({ at, contacts });
    if (text.length > CONTACTS_CACHE_MAX) storage.removeItem(CONTACTS_CACHE_KEY);
    else writeTolerant(CONTACTS_CACHE_KEY, text, storage);
  } catch {
    // storage errors leave the cache as it was
  }
}
