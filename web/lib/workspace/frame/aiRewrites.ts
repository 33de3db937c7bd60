// The AI rewrites that documents offer to edit a part of themselves with: a region of an HTML
// page, a range of a note's Markdown. A feature that can run them (with the workspace's AI
// settings) registers them here; while none is registered the documents offer no AI edit.
import { useSyncExternalStore } from "react";

import { createRegistry } from "./registry";

export interface HtmlRewriteRequest {
  /** The region's source. */
  html: string;
  instruction: string;
  /** The workspace folder the document belongs to, and its path there. */
  root: string;
  relPath: string;
}

export interface MarkdownRewriteRequest {
  /** The range's Markdown source. */
  markdown: string;
  instruction: string;
  /** The range with its white space collapsed, at most 200 characters. */
  selection?: string;
  root: string;
  relPath: string;
}

export interface AiRewriteEntry {
  id: string;
  /** Answers the new source of the region. */
  html?: (request: HtmlRewriteRequest) => Promise<string>;
  /** Answers the new Markdown of the range. */
  markdown?: (request: MarkdownRewriteRequest) => Promise<string>;
}

export const aiRewrites = createRegistry<AiRewriteEntry>();

export function registerAiRewrite(entry: AiRewriteEntry): () => void {
  return aiRewrites.register(entry);
}

export type AiRewriteKind = "html" | "markdown";

/** The first registered rewrite of the kind, or undefined. */
export function aiRewriteOf<K extends AiRewriteKind>(kind: K): NonNullable<AiRewriteEntry[K]> | undefined {
  return aiRewrites.list().find((e) => e[kind] != null)?.[kind] as NonNullable<AiRewriteEntry[K]> | undefined;
}

/** The rewrite of the kind, re-rendering the caller when one comes or goes. */
export function useAiRewrite<K extends AiRewriteKind>(kind: K): NonNullable<AiRewriteEntry[K]> | undefined {
  const get = () => aiRewriteOf(kind);
  return useSyncExternalStore(aiRewrites.subscribe, get, get);
}
