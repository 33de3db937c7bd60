// Listings asked for as the window starts, before the views that show them are mounted: the first
// query of such a listing takes the answer already on its way instead of asking again. An early
// answer is taken once, and only while it is on its way or for a moment after it arrived, so a
// query never reads an answer much older than its own asking would have been.
import { type Backend, rootBackend } from "@/lib/client";

import { getWorkspaceApi } from "../api";

export type EarlyListing = "notes" | "files" | "folders";

/** How long an early answer may wait for its query after it arrived (ms). */
export const EARLY_FRESH_MS = 2000;

interface Early {
  answer: Promise<unknown>;
  /** Where it was asked: a query asking elsewhere (a bridge connected since, say) asks afresh. */
  backend: Backend;
  settled: number | null;
}

const early = new Map<string, Early>();
const slot = (kind: EarlyListing, root: string) => `${kind}\n${root}`;

function ask(kind: EarlyListing, root: string): Promise<unknown> {
  const api = getWorkspaceApi(root);
  return kind === "notes" ? api.listNotes() : kind === "files" ? api.listFiles() : api.listFolders();
}

/** Asks for the note, file and folder listings of each root now, for the queries to come. */
export function askListingsEarly(roots: readonly string[]): void {
  for (const root of roots) {
    if (root === "") continue;
    for (const kind of ["notes", "files", "folders"] as const) {
      const key = slot(kind, root);
      if (early.has(key)) continue;
      const entry: Early = { answer: ask(kind, root), backend: rootBackend(root), settled: null };
      early.set(key, entry);
      const settle = () => {
        entry.settled = Date.now();
        // not taken in time: dropped, with what it holds
        setTimeout(() => {
          if (early.get(key) === entry) early.delete(key);
        }, EARLY_FRESH_MS);
      };
      entry.answer.then(settle, settle);
    }
  }
}

/** The early answer of a listing, once: null when none was asked, it was taken, or it is too old. */
export function takeEarlyListing<T>(kind: EarlyListing, root: string): Promise<T> | null {
  const key = slot(kind, root);
  const entry = early.get(key);
  if (!entry) return null;
  early.delete(key);
  if (entry.backend !== rootBackend(root)) return null;
  if (entry.settled != null && Date.now() - entry.settled > EARLY_FRESH_MS) return null;
  return entry.answer as Promise<T>;
}

/** Forgets every early answer (tests). */
export function forgetEarlyListings(): void {
  early.clear();
}
