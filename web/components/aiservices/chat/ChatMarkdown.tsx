"use client";
// A model's answer as Markdown, through the viewers' renderer parts: no raw HTML (react-markdown
// drops it), code as code, "mermaid" blocks as diagrams; links follow the chat's own rules (web
// and mail addresses to the link opener, workspace paths inside the mounted folders to the
// document opener, anything else opens nothing).
import Markdown, { type Components } from "react-markdown";
import remarkGfm from "remark-gfm";
import { memo, useMemo } from "react";

import { CodeBlock, isMermaid, languageOf, MermaidBlock } from "@/components/viewers";
import { chatLinkTarget } from "@/lib/aiservices/chat/links";
import { treeText, type TreeNode } from "@/lib/viewers";

export interface ChatMarkdownProps {
  text: string;
  folders: ReadonlyArray<{ root: string }>;
  onOpenUrl?: (url: string) => void;
  onOpenPath?: (root: string, relPath: string) => void;
}

const PLUGINS = [remarkGfm];

function ChatMarkdownImpl({ text, folders, onOpenUrl, onOpenPath }: ChatMarkdownProps) {
  const components = useMemo<Components>(
    () => ({
      a: ({ href, children }) => (
        <a
          className="orv-chat__link"
          href={href ?? "#"}
          onClick={(e) => {
            e.preventDefault();
            const target = href ? chatLinkTarget(href, folders) : null;
            if (target?.kind === "url") onOpenUrl?.(target.url);
            else if (target?.kind === "path") onOpenPath?.(target.root, target.relPath);
          }}
        >
          {children}
        </a>
      ),
      pre: ({ children }) => <>{children}</>,
      code: ({ node, className, children }) => {
        const language = languageOf(className);
        const code = treeText(node as TreeNode | undefined);
        if (isMermaid(language)) return <MermaidBlock code={code} />;
        if (language || code.includes("\n")) return <CodeBlock code={code.replace(/\n$/, "")} language={language} className="orv-chat__code" />;
        return <code className="orv-chat__icode">{children}</code>;
      },
      img: ({ alt }) => <span className="orv-chat__img">{alt}</span>,
    }),
    [folders, onOpenUrl, onOpenPath],
  );
  return (
    <div className="orv-chat__md">
      <Markdown remarkPlugins={PLUGINS} components={components} skipHtml>
        {text}
      </Markdown>
    </div>
  );
}

export const ChatMarkdown = memo(ChatMarkdownImpl);
