// The renderer of short Markdown texts (memos, comments) that views outside the viewers show: the
// viewers register theirs; until one is registered the text shows as it is written.
import { type ComponentType, useSyncExternalStore } from "react";

import { createRegistry } from "./registry";

export interface SnippetRenderer {
  id: string;
  Snippet: ComponentType<{ text: string }>;
}

export const snippetRenderers = createRegistry<SnippetRenderer>();

export function registerSnippetRenderer(renderer: SnippetRenderer): () => void {
  return snippetRenderers.register(renderer);
}

const first = () => snippetRenderers.list()[0]?.Snippet;

/** The registered renderer, re-rendering the caller when one comes or goes; undefined for none. */
export function useSnippetRenderer(): ComponentType<{ text: string }> | undefined {
  return useSyncExternalStore(snippetRenderers.subscribe, first, first);
}
