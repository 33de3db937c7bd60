// Note view options per document: "orvane:note-view:<main root><NUL><relPath>". The page menu
// writes them; the main area reads them (through `useNoteView`) and turns them into classes.
import { useCallback, useSyncExternalStore } from "react";

import { jsonStorage } from "@/lib/client";

import { remapRef, type PathChange } from "./docRef";
import { registerReferenceStore } from "./references";

export type NoteFont = "default" | "serif" | "mono";

export interface NoteViewOptions {
  fullWidth: boolean;
  smallText: boolean;
  font: NoteFont;
}

export const DEFAULT_NOTE_VIEW: NoteViewOptions = { fullWidth: false, smallText: false, font: "default" };

const PREFIX = "orvane:note-view:";

export function noteViewKey(mainRoot: string, relPath: string): string {
  return `${PREFIX}${mainRoot}\u0000${relPath}`;
}

const listeners = new Set<() => void>();
const notify = () => listeners.forEach((l) => l());

export function subscribeNoteView(listener: () => void): () => void {
  listeners.add(listener);
  return () => void listeners.delete(listener);
}

export function readNoteView(mainRoot: string, relPath: string): NoteViewOptions {
  const raw = jsonStorage.get<Record<string, unknown>>(noteViewKey(mainRoot, relPath));
  if (typeof raw !== "object" || raw === null) return DEFAULT_NOTE_VIEW;
  const font = raw.font === "serif" || raw.font === "mono" ? raw.font : "default";
  return { fullWidth: raw.fullWidth === true, smallText: raw.smallText === true, font };
}

export function writeNoteView(mainRoot: string, relPath: string, options: NoteViewOptions): void {
  try {
    jsonStorage.set(noteViewKey(mainRoot, relPath), options);
  } catch {
    // storage full: the options stay as they were
  }
  notify();
}

const viewCache = new Map<string, { text: string; value: NoteViewOptions }>();

/** The options of one note (the defaults for none), following every write in this window. */
export function useNoteView(mainRoot: string, relPath: string | null): NoteViewOptions {
  const get = useCallback(() => {
    if (relPath == null) return DEFAULT_NOTE_VIEW;
    const key = noteViewKey(mainRoot, relPath);
    const value = readNoteView(mainRoot, relPath);
    const text = JSON.stringify(value);
    const hit = viewCache.get(key);
    if (hit && hit.text === text) return hit.value;
    viewCache.set(key, { text, value });
    return value;
  }, [mainRoot, relPath]);
  return useSyncExternalStore(subscribeNoteView, get, () => DEFAULT_NOTE_VIEW);
}

/** Moves or drops the options of every document of `mainRoot` that the change touches. */
export function applyNoteViewChange(mainRoot: string, change: PathChange): void {
  const prefix = `${PREFIX}${mainRoot}\u0000`;
  const keys: string[] = [];
  for (let i = 0; i < localStorage.length; i++) {
    const k = localStorage.key(i);
    if (k?.startsWith(prefix)) keys.push(k);
  }
  for (const key of keys) {
    const relPath = key.slice(prefix.length);
    // the options belong to documents of the main folder
    const to = remapRef({ root: mainRoot, relPath }, change);
    if (to && to.relPath === relPath) continue;
    const text = localStorage.getItem(key);
    localStorage.removeItem(key);
    if (to && text != null) {
      try {
        localStorage.setItem(noteViewKey(mainRoot, to.relPath), text);
      } catch {
        // storage full: the options are lost with the old name
      }
    }
  }
  if (keys.length > 0) notify();
}

registerReferenceStore("note-view", (change, { mainRoot }) => applyNoteViewChange(mainRoot, change));
