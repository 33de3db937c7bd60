// What the comments need from other features: the active sheet of an open mind map (set by the
// mind-map editor, so that the comments panel can offer the sheet and whole-document scopes), the
// sheet a comment opened asks the editor to show, and
// the AI answerer of comments (set by the agents; "Ask AI" shows only while there is one).
import { useSyncExternalStore } from "react";

import { referenceKey } from "@/lib/paths";

import type { Comment } from "./model";

export interface ActiveSheet {
  id: string;
  title: string;
}

const sheets = new Map<string, ActiveSheet>();
const listeners = new Set<() => void>();
const changed = () => listeners.forEach((l) => l());
const subscribe = (l: () => void) => (listeners.add(l), () => void listeners.delete(l));

/** The mind-map editor tells which sheet of a file is active (null when it closes the file). */
export function setActiveSheet(root: string, relPath: string, sheet: ActiveSheet | null): void {
  const key = referenceKey(root, relPath);
  const old = sheets.get(key);
  if (sheet ? old?.id === sheet.id && old.title === sheet.title : !old) return;
  if (sheet) sheets.set(key, { id: sheet.id, title: sheet.title });
  else sheets.delete(key);
  changed();
}

export function activeSheetOf(root: string, relPath: string): ActiveSheet | null {
  return sheets.get(referenceKey(root, relPath)) ?? null;
}

export function useActiveSheet(root: string, relPath: string): ActiveSheet | null {
  const get = () => activeSheetOf(root, relPath);
  return useSyncExternalStore(subscribe, get, get);
}

const focusRequests = new Map<string, string>();

/** Asks the mind map's editor to make a sheet active (a comment on that sheet was opened). */
export function requestSheetFocus(root: string, relPath: string, sheetId: string): void {
  focusRequests.set(referenceKey(root, relPath), sheetId);
  changed();
}

/** The sheet asked for and not yet shown, else null. */
export function sheetFocusRequest(root: string, relPath: string): string | null {
  return focusRequests.get(referenceKey(root, relPath)) ?? null;
}

/** The request is done with (its sheet became active), so that the same sheet can be asked for again. */
export function clearSheetFocus(root: string, relPath: string): void {
  if (focusRequests.delete(referenceKey(root, relPath))) changed();
}

export function useSheetFocusRequest(root: string, relPath: string): string | null {
  const get = () => sheetFocusRequest(root, relPath);
  return useSyncExternalStore(subscribe, get, get);
}

export interface CommentAnswerer {
  /** Answers a user's comment in its thread. */
  ask(root: string, comment: Comment): Promise<void>;
}

let answerer: CommentAnswerer | null = null;

export function setCommentAnswerer(next: CommentAnswerer | null): void {
  answerer = next;
  changed();
}

export function useCommentAnswerer(): CommentAnswerer | null {
  return useSyncExternalStore(subscribe, () => answerer, () => answerer);
}
