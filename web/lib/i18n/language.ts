import { type Lang, LANG_KEY, normalizeLang } from "./dictionary";

/** The device-wide UI language, shared by all windows through local storage. */

function readStored(): Lang {
  try {
    return normalizeLang(localStorage.getItem(LANG_KEY));
  } catch {
    return "en";
  }
}

let current: Lang = typeof window === "undefined" ? "en" : readStored();
const listeners = new Set<() => void>();

function onStorage(e: StorageEvent) {
  if (e.key !== LANG_KEY && e.key !== null) return;
  const next = readStored();
  if (next !== current) {
    current = next;
    for (const l of [...listeners]) l();
  }
}

export function currentLang(): Lang {
  return current;
}

export function subscribeLang(listener: () => void): () => void {
  if (listeners.size === 0) window.addEventListener("storage", onStorage);
  listeners.add(listener);
  return () => {
    if (!listeners.delete(listener)) return;
    if (listeners.size === 0) window.removeEventListener("storage", onStorage);
  };
}

export function setLang(value: unknown): void {
  const next = normalizeLang(value);
  try {
    localStorage.setItem(LANG_KEY, next);
  } catch {
    // this page only
  }
  if (next !== current) {
    current = next;
    for (const l of [...listeners]) l();
  }
}

/** Re-reads local storage as at page load (tests). */
export function reloadLangForTest(): void {
  current = readStored();
}
