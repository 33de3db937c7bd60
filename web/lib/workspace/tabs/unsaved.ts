// Notes with changes that are not on disk yet: the editors' live marks (a change waiting for its
// save, a save that failed, typing held back because the file changed on disk) and the text kept
// in the page's storage ("orvane:unsaved-note:<reference key>") so that neither a closed tab nor a
// crashed window loses it. The tab bar marks these tabs, and closing one whose change is not
// simply waiting for its save asks first.
import { useSyncExternalStore } from "react";

import { currentLang, translate } from "@/lib/i18n";
import { referenceKey } from "@/lib/paths";

import { docKey, type DocRef } from "./docRef";

/** "pending": waiting for its save; "failed": its save failed; "held": the file changed on disk under it. */
export type UnsavedState = "pending" | "failed" | "held";

/** A note's text as typed, kept until a save of it succeeds. */
export interface UnsavedNote {
  markdown: string;
  /** The body on disk that it was typed over. */
  base: string;
  /** When it was kept (ms since the epoch). */
  at: number;
}

const PREFIX = "orvane:unsaved-note:";
const live = new Map<string, Map<object, UnsavedState>>();
let kept: Set<string> | null = null;
const listeners = new Set<() => void>();
let version = 0;
const notify = () => {
  version += 1;
  listeners.forEach((l) => l());
};

function keptKeys(): Set<string> {
  if (kept) return kept;
  kept = new Set();
  try {
    for (let i = 0; i < localStorage.length; i++) {
      const k = localStorage.key(i);
      if (k?.startsWith(PREFIX)) kept.add(k.slice(PREFIX.length));
    }
  } catch {
    // no storage: nothing was kept
  }
  return kept;
}

const keyOf = (ref: DocRef) => referenceKey(ref.root, ref.relPath);

/** Keeps the note's unsaved text in the page's storage; answers whether it could be stored. */
export function keepUnsavedNote(ref: DocRef, note: UnsavedNote): boolean {
  const key = keyOf(ref);
  try {
    localStorage.setItem(PREFIX + key, JSON.stringify(note));
  } catch {
    return false; // storage full or missing: the live mark still asks before the tab closes
  }
  if (!keptKeys().has(key)) {
    keptKeys().add(key);
    notify();
  }
  return true;
}

export function unsavedNoteOf(ref: DocRef): UnsavedNote | null {
  try {
    const text = localStorage.getItem(PREFIX + keyOf(ref));
    if (text == null) return null;
    const raw = JSON.parse(text) as Partial<UnsavedNote>;
    if (typeof raw?.markdown !== "string" || typeof raw.base !== "string") return null;
    return { markdown: raw.markdown, base: raw.base, at: typeof raw.at === "number" ? raw.at : 0 };
  } catch {
    return null;
  }
}

export function forgetUnsavedNote(ref: DocRef): void {
  const key = keyOf(ref);
  try {
    localStorage.removeItem(PREFIX + key);
  } catch {
    // nothing to remove
  }
  if (keptKeys().delete(key)) notify();
}

/** An editor's live mark for its note (`owner` tells the panes apart); null removes it. */
export function setUnsavedMark(ref: DocRef, owner: object, state: UnsavedState | null): void {
  const key = docKey(ref);
  const marks = live.get(key);
  if ((marks?.get(owner) ?? null) === state) return;
  if (state == null) {
    marks?.delete(owner);
    if (marks && marks.size === 0) live.delete(key);
  } else if (marks) marks.set(owner, state);
  else live.set(key, new Map([[owner, state]]));
  notify();
}

const RANK: Record<UnsavedState | "kept", number> = { pending: 1, kept: 2, held: 3, failed: 4 };

/** The note's unsaved state: the strongest live mark, else "kept" when only its stored text is left. */
export function unsavedStateOf(ref: DocRef): UnsavedState | "kept" | null {
  let best: UnsavedState | "kept" | null = keptKeys().has(keyOf(ref)) ? "kept" : null;
  for (const s of live.get(docKey(ref))?.values() ?? []) if (best == null || RANK[s] > RANK[best]) best = s;
  return best;
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => void listeners.delete(listener);
}

/** Re-renders when any note's unsaved state changes; answers `unsavedStateOf`. */
export function useUnsavedStates(): (ref: DocRef) => UnsavedState | "kept" | null {
  useSyncExternalStore(
    subscribe,
    () => version,
    () => 0,
  );
  return unsavedStateOf;
}

/**
 * Before tabs close: when one of them holds changes that its save has not taken (a failed save,
 * typing held back, or only its kept text), asks once; answers whether to close. A change only
 * waiting for its save is saved as the editor goes away and asks nothing.
 */
export function confirmCloseTabs(
  tabs: readonly (DocRef & { name?: string })[],
  ask: (question: string) => boolean = (q) => window.confirm(q),
): boolean {
  const held = tabs.filter((t) => {
    const s = unsavedStateOf(t);
    return s != null && s !== "pending";
  });
  if (held.length === 0) return true;
  const name = held.length === 1 ? (held[0].name ?? held[0].relPath.replace(/^.*\//, "").replace(/\.md$/i, "")) : String(held.length);
  const key = held.length === 1 ? "tabbar.closeUnsaved" : "tabbar.closeUnsavedMany";
  return ask(translate(currentLang(), key, { name, count: held.length }));
}
