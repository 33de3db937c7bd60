// Which palette is open and what its query is. Only one palette is open at a time; closing one
// clears its query, and closing quick open cancels a pick request it was answering.
import { useSyncExternalStore } from "react";

import { answerPick, cancelPick } from "@/lib/workspace";

import type { QuickOpenItem } from "./quickOpen";

export type PaletteId = "command" | "quickOpen";

export interface PaletteState {
  /** The open palette, or null. */
  open: PaletteId | null;
  query: string;
}

let state: PaletteState = { open: null, query: "" };
const listeners = new Set<() => void>();

function set(next: PaletteState): void {
  if (next.open === state.open && next.query === state.query) return;
  const closedQuickOpen = state.open === "quickOpen" && next.open !== "quickOpen";
  state = next;
  for (const l of [...listeners]) l();
  if (closedQuickOpen) cancelPick();
}

export function paletteState(): PaletteState {
  return state;
}

/** Opens the palette (closing the other one); a palette already open keeps its query. */
export function openPalette(id: PaletteId): void {
  if (state.open !== id) set({ open: id, query: "" });
}

/** Closes the palette when it is the open one (any palette without `id`). */
export function closePalette(id?: PaletteId): void {
  if (state.open && (id == null || state.open === id)) set({ open: null, query: "" });
}

export function setPaletteOpen(id: PaletteId, open: boolean): void {
  if (open) openPalette(id);
  else closePalette(id);
}

export function setPaletteQuery(query: string): void {
  if (state.open) set({ ...state, query });
}

export function subscribePalette(listener: () => void): () => void {
  listeners.add(listener);
  return () => void listeners.delete(listener);
}

export function usePaletteState(): PaletteState {
  return useSyncExternalStore(subscribePalette, paletteState, paletteState);
}

/**
 * Quick open's choice: a pending pick request gets it as {kind, root, relPath, name} and nothing
 * opens; otherwise `open` opens it. Quick open closes either way.
 */
export function chooseQuickOpenItem(item: QuickOpenItem, open: (item: QuickOpenItem) => void): void {
  const picked = answerPick({ kind: item.kind === "note" ? "note" : "file", root: item.root, relPath: item.relPath, name: item.name });
  closePalette("quickOpen");
  if (!picked) open(item);
}
