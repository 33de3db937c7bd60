// Note view options per document: "orvane:note-view:<main root><NUL><relPath>".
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
}

registerReferenceStore("note-view", (change, { mainRoot }) => applyNoteViewChange(mainRoot, change));
