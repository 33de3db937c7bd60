"use client";
// A comment's body: GitHub-flavoured Markdown in which wiki links are buttons that open their
// target, web links open outside the application, and code is a block when it has a language
// or several lines.
import Markdown, { type Components } from "react-markdown";
import remarkBreaks from "remark-breaks";
import remarkGfm from "remark-gfm";

import { openOutsideLink } from "@/lib/client";

export const WIKI_HREF = "#orv-wl:";

/** Wiki links (not embeds) as Markdown links to "#orv-wl:" + the encoded target, labelled with the alias or target. */
export function withWikiButtons(text: string): string {
  return text.replace(/(?<!!)\[\[([^\]|\r\n]+?)(?:\|([^\]\r\n]*))?\]\]/g, (_m, target: string, alias?: string) => {
    const label = (alias?.trim() || target.trim()).replace(/([[\]])/g, "\\$1");
    return `[${label}](${WIKI_HREF}${encodeURIComponent(target.trim())})`;
  });
}

function textOf(children: unknown): string {
  if (typeof children === "string") return children;
  if (Array.isArray(children)) return children.map(textOf).join("");
  return "";
}

export function CommentBody({ text, onOpenLink }: { text: string; onOpenLink(target: string): void }) {
  const components: Components = {
    a: ({ href, children }) => {
      if (href?.startsWith(WIKI_HREF)) {
        const target = decodeURIComponent(href.slice(WIKI_HREF.length));
        return (
          <button type="button" className="orv-cmt__wikilink" onClick={() => onOpenLink(target)}>
            {children}
          </button>
        );
      }
      if (href && /^https?:/i.test(href)) {
        return (
          <a
            className="orv-md__link"
            href={href}
            onClick={(e) => {
              e.preventDefault();
              void openOutsideLink(href);
            }}
          >
            {children}
          </a>
        );
      }
      return <span className="orv-md__link">{children}</span>;
    },
    pre: ({ children }) => <>{children}</>,
    code: ({ className, children }) => {
      const code = textOf(children);
      if ((className && /language-/.test(className)) || code.includes("\n")) {
        return (
          <pre className="orv-md__pre">
            <code>{code.replace(/\n$/, "")}</code>
          </pre>
        );
      }
      return <code className="orv-md__code">{children}</code>;
    },
  };
  return (
    <div className="orv-md orv-md--block orv-cmt__body">
      <Markdown remarkPlugins={[remarkGfm, remarkBreaks]} components={components} urlTransform={(u) => u}>
        {withWikiButtons(text)}
      </Markdown>
    </div>
  );
}
