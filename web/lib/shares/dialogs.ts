// Which share dialog is open (one at a time) and whether the share manager shows.
import { useSyncExternalStore } from "react";

import { fileKindOf } from "@/lib/workspace";

import type { ShareKind } from "./model";

export interface ShareDialogRequest {
  /** The workspace's main root (where its shares are kept) and the item's folder root. */
  mainRoot: string;
  root: string;
  relPath: string;
  kind: ShareKind;
  name: string;
}

let dialog: ShareDialogRequest | null = null;
let manager = false;
const listeners = new Set<() => void>();
const changed = () => listeners.forEach((l) => l());
const subscribe = (l: () => void) => (listeners.add(l), () => void listeners.delete(l));

/** The share kind of a document path: notes are "markdown", then HTML, PDF, any other file. */
export function shareKindOf(relPath: string): ShareKind {
  if (/\.md$/i.test(relPath)) return "markdown";
  const kind = fileKindOf(relPath);
  return kind === "html" ? "html" : kind === "pdf" ? "pdf" : "file";
}

export function openShareDialog(request: ShareDialogRequest): void {
  dialog = request;
  changed();
}

export function closeShareDialog(): void {
  dialog = null;
  changed();
}

export function useShareDialog(): ShareDialogRequest | null {
  return useSyncExternalStore(subscribe, () => dialog, () => null);
}

export function setShareManagerOpen(open: boolean): void {
  manager = open;
  changed();
}

export function shareManagerOpen(): boolean {
  return manager;
}

export function useShareManagerOpen(): boolean {
  return useSyncExternalStore(subscribe, () => manager, () => false);
}
