"use client";
// The text a Markdown viewer renders: embeds and relative pictures resolved by the host into
// object URLs, wiki links rewritten. The URLs it got are revoked when the text (or the host's
// resolvers) change and when the viewer goes away, also those that arrive after that.
import { useEffect, useMemo, useState } from "react";

import { markdownRefs, prepareMarkdown } from "@/lib/viewers";

/** Answers an object URL for a name or address, or null when there is nothing to show. */
export type MarkdownResolver = (key: string) => Promise<string | null>;

async function resolveAll(keys: string[], resolve: MarkdownResolver | undefined, made: (url: string) => boolean): Promise<Map<string, string>> {
  const out = new Map<string, string>();
  if (!resolve) return out;
  await Promise.all(
    keys.map(async (key) => {
      const url = await resolve(key).catch(() => null);
      if (url && made(url)) out.set(key, url);
    }),
  );
  return out;
}

/** The Markdown to render for `text`; while the host resolves, the text without its pictures. */
export function useResolvedMarkdown(text: string, resolveEmbed?: MarkdownResolver, resolveImage?: MarkdownResolver): string {
  const refs = useMemo(() => markdownRefs(text), [text]);
  const plain = useMemo(() => prepareMarkdown(text), [text]);
  const wanted = (resolveEmbed != null && refs.embeds.length > 0) || (resolveImage != null && refs.images.length > 0);
  const [resolved, setResolved] = useState<{ from: unknown[]; markdown: string } | null>(null);

  useEffect(() => {
    if (!wanted) return;
    let live = true;
    const urls: string[] = [];
    // a URL that arrives after this text is gone is given back at once
    const made = (url: string) => {
      if (!live) {
        if (url.startsWith("blob:")) URL.revokeObjectURL(url);
        return false;
      }
      urls.push(url);
      return true;
    };
    void Promise.all([resolveAll(refs.embeds, resolveEmbed, made), resolveAll(refs.images, resolveImage, made)]).then(([embeds, images]) => {
      if (live) setResolved({ from: [text, resolveEmbed, resolveImage], markdown: prepareMarkdown(text, { embeds, images }) });
    });
    return () => {
      live = false;
      for (const url of urls) if (url.startsWith("blob:")) URL.revokeObjectURL(url);
    };
  }, [wanted, text, refs, resolveEmbed, resolveImage]);

  const current = resolved != null && [text, resolveEmbed, resolveImage].every((v, i) => v === resolved.from[i]);
  return wanted && current ? resolved.markdown : plain;
}
