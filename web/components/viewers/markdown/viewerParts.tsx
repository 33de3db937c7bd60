"use client";
// How the Markdown viewer draws the elements react-markdown gives it: wiki links as plain spans,
// web links in a window of their own, code coloured or drawn as a diagram, a paragraph holding a
// lone web address as a link card, pictures only from addresses the page may load.
import { defaultUrlTransform, type Components } from "react-markdown";

import { bareLinkOf, treeText, wikiLinkTargetOf, type TreeNode } from "@/lib/viewers";

import { CodeBlock } from "./CodeBlock";
import { LinkCard } from "./LinkCard";
import { MermaidBlock } from "./MermaidBlock";

/** The library's address filter, except that object URLs (the resolved pictures) pass as they are. */
export function viewerUrlTransform(url: string): string {
  return /^blob:/i.test(url) ? url : defaultUrlTransform(url);
}

/** The language of a code element ("language-<name>" class), if any. */
export function languageOf(className: string | undefined): string | undefined {
  return /(?:^|\s)language-(\S+)/.exec(className ?? "")?.[1];
}

export const isMermaid = (language: string | undefined) => language?.trim().toLowerCase() === "mermaid";

const SCHEME = /^[a-z][a-z0-9+.-]*:/i;

export const viewerComponents: Components = {
  a: ({ href, children, title }) => {
    const target = href != null ? wikiLinkTargetOf(href) : null;
    if (target != null) {
      return (
        <span className="orv-fv__wikilink" title={target} data-wikilink={target}>
          {children}
        </span>
      );
    }
    if (href && /^https?:/i.test(href)) {
      return (
        <a href={href} title={title} target="_blank" rel="noopener noreferrer">
          {children}
        </a>
      );
    }
    // mail and in-page links (footnotes) work as links; a workspace path would take the page away
    if (href && (/^mailto:/i.test(href) || href.startsWith("#"))) {
      return (
        <a href={href} title={title}>
          {children}
        </a>
      );
    }
    return (
      <span className="orv-fv__link" title={href || undefined}>
        {children}
      </span>
    );
  },
  pre: ({ children }) => <>{children}</>,
  code: ({ node, className, children }) => {
    const language = languageOf(className);
    const text = treeText(node as TreeNode | undefined);
    if (isMermaid(language)) return <MermaidBlock code={text} />;
    if (language || text.includes("\n")) return <CodeBlock code={text.replace(/\n$/, "")} language={language} className="orv-fv__code" />;
    return <code className="orv-fv__icode">{children}</code>;
  },
  p: ({ node, children }) => {
    const href = node ? bareLinkOf(node as TreeNode) : null;
    return href ? <LinkCard url={href} /> : <p>{children}</p>;
  },
  img: ({ src, alt, title }) => {
    const url = typeof src === "string" ? src : "";
    // an address left relative did not resolve to a workspace file: its name stands in
    if (url === "" || !SCHEME.test(url)) return <span className="orv-fv__img-missing">{alt}</span>;
    return <img src={url} alt={alt ?? ""} title={title} loading="lazy" />;
  },
};
