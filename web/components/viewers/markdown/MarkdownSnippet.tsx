"use client";
// Short Markdown shown inside other views (comments, notifications, memos). "block" keeps its
// blocks and every line break; "inline" fits in a line of text: blocks run together separated by
// blanks, pictures, rules and check boxes are left out, and links are not followed.
import { Fragment, type ReactNode } from "react";
import Markdown, { type Components } from "react-markdown";
import remarkBreaks from "remark-breaks";
import remarkGfm from "remark-gfm";

import { treeText, type TreeNode } from "@/lib/viewers";

import { MermaidBlock } from "./MermaidBlock";
import { isMermaid, languageOf } from "./viewerParts";

import "./markdown.css";

const BLOCK_PLUGINS = [remarkGfm, remarkBreaks];
const INLINE_PLUGINS = [remarkGfm];

const blockComponents: Components = {
  a: ({ href, children }) =>
    href && /^https?:/i.test(href) ? (
      <a className="orv-md__link" href={href} target="_blank" rel="noopener noreferrer">
        {children}
      </a>
    ) : href && /^mailto:/i.test(href) ? (
      <a className="orv-md__link" href={href}>
        {children}
      </a>
    ) : (
      // anything else would take the page away
      <span className="orv-md__link">{children}</span>
    ),
  pre: ({ children }) => <>{children}</>,
  code: ({ node, className, children }) => {
    const language = languageOf(className);
    const text = treeText(node as TreeNode | undefined);
    if (isMermaid(language)) return <MermaidBlock code={text} />;
    if (language || text.includes("\n")) {
      return (
        <pre className="orv-md__pre">
          <code>{text.replace(/\n$/, "")}</code>
        </pre>
      );
    }
    return <code className="orv-md__code">{children}</code>;
  },
};

const flatten = ({ children }: { children?: ReactNode }) => <Fragment>{children} </Fragment>;
const FLATTENED = [
  "p",
  "h1",
  "h2",
  "h3",
  "h4",
  "h5",
  "h6",
  "ul",
  "ol",
  "li",
  "blockquote",
  "pre",
  "table",
  "thead",
  "tbody",
  "tr",
  "th",
  "td",
  "section",
];

const inlineComponents: Components = {
  ...Object.fromEntries(FLATTENED.map((tag) => [tag, flatten])),
  img: () => null,
  hr: () => null,
  input: () => null,
  br: () => " ",
  a: ({ children }) => <span className="orv-md__link">{children}</span>,
  code: ({ children }) => <code className="orv-md__code">{children}</code>,
};

export interface MarkdownSnippetProps {
  text: string;
  variant?: "block" | "inline";
  className?: string;
}

export function MarkdownSnippet({ text, variant = "block", className }: MarkdownSnippetProps) {
  const classes = `orv-md orv-md--${variant}${className ? ` ${className}` : ""}`;
  if (variant === "inline") {
    return (
      <span className={classes}>
        <Markdown remarkPlugins={INLINE_PLUGINS} components={inlineComponents}>
          {text}
        </Markdown>
      </span>
    );
  }
  return (
    <div className={classes}>
      <Markdown remarkPlugins={BLOCK_PLUGINS} components={blockComponents}>
        {text}
      </Markdown>
    </div>
  );
}

export default MarkdownSnippet;
