"use client";
// Rendered Markdown: a Markdown file in the file viewer, a note's preview and a note in a pane
// that is not focused. Under its title (a first heading equal to it is not shown twice), the text
// is rendered with GitHub-flavoured Markdown; pictures come from the host's resolvers, wiki links
// show as plain text with their target, code is coloured, Mermaid code drawn, and a lone web
// address becomes a link card. In the annotate mode a click on an element edits it with AI.
import { useMemo } from "react";
import Markdown from "react-markdown";
import remarkGfm from "remark-gfm";

import { stripLeadingTitleHeading } from "@/lib/workspace";

import { MarkdownAnnotate, type MarkdownRewriteArgs } from "./MarkdownAnnotate";
import { useResolvedMarkdown, type MarkdownResolver } from "./useResolvedMarkdown";
import { viewerComponents, viewerUrlTransform } from "./viewerParts";

import "./markdown.css";

const REMARK_PLUGINS = [remarkGfm];

export interface MarkdownViewerProps {
  text: string;
  /** Shown as the heading above the text. */
  title?: string;
  /** An image embed's name to an object URL, or null. Keep it stable (a new function resolves again). */
  resolveEmbed?: MarkdownResolver;
  /** A relative picture address, as written, to an object URL, or null. */
  resolveImage?: MarkdownResolver;
  /** "annotate" (with `onSave` and `onRewriteMarkdown`): a click on an element edits its range of the text with AI. */
  mode?: "render" | "annotate";
  /** Added to the container's class. */
  className?: string;
  /** Annotate mode: saves the whole new text. */
  onSave?: (text: string) => Promise<void> | void;
  /** Annotate mode: the AI rewrite of a range of the text. */
  onRewriteMarkdown?: (args: MarkdownRewriteArgs) => Promise<string>;
  /** Annotate mode: leaves it. */
  onExit?: () => void;
}

export function MarkdownViewer(props: MarkdownViewerProps) {
  const { text, mode, className, onSave, onRewriteMarkdown, onExit } = props;
  if (mode === "annotate" && onSave && onRewriteMarkdown) {
    return <MarkdownAnnotate text={text} className={className} onSave={onSave} onRewriteMarkdown={onRewriteMarkdown} onExit={onExit} />;
  }
  return <RenderedMarkdown {...props} />;
}

function RenderedMarkdown({ text, title, resolveEmbed, resolveImage, className }: MarkdownViewerProps) {
  const heading = title != null && title.trim() !== "" ? title : null;
  const body = useMemo(() => (heading ? stripLeadingTitleHeading(text, heading) : text), [text, heading]);
  const markdown = useResolvedMarkdown(body, resolveEmbed, resolveImage);
  return (
    <div className={className ? `orv-fv__md ${className}` : "orv-fv__md"}>
      {heading && <h1 className="orv-fv__md-title">{heading}</h1>}
      <Markdown remarkPlugins={REMARK_PLUGINS} components={viewerComponents} urlTransform={viewerUrlTransform}>
        {markdown}
      </Markdown>
    </div>
  );
}

export default MarkdownViewer;
