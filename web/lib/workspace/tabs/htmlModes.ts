// How each open HTML file is shown: rendered (the default), as its source, or in the AI edit
// mode. The page menu switches it; the document area reads it. Kept in memory per document for
// the life of the window.
import { useSyncExternalStore } from "react";

import { docKey, type DocRef } from "./docRef";

export type HtmlMode = "render" | "source" | "annotate";

let modes = new Map<string, HtmlMode>();
const listeners = new Set<() => void>();

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => void listeners.delete(listener);
}

export function htmlModeOf(ref: DocRef): HtmlMode {
  return modes.get(docKey(ref)) ?? "render";
}

export function setHtmlMode(ref: DocRef, mode: HtmlMode): void {
  const key = docKey(ref);
  if ((modes.get(key) ?? "render") === mode) return;
  modes = new Map(modes);
  if (mode === "render") modes.delete(key);
  else modes.set(key, mode);
  for (const l of [...listeners]) l();
}

/** The document's HTML mode (render for no document), re-rendering the caller when it changes. */
export function useHtmlMode(ref: DocRef | null): HtmlMode {
  const get = () => (ref ? htmlModeOf(ref) : "render");
  return useSyncExternalStore(subscribe, get, get);
}
