"use client";
// Markdown in the annotate mode: the text rendered as it is written (no pictures resolved, so that
// every top-level element keeps its range in the source), a click on an element opens the AI edit
// box there, and the answer replaces the element's range of the text.
import { useRef, type MouseEvent } from "react";
import Markdown from "react-markdown";
import remarkGfm from "remark-gfm";

import { AiEditBox } from "@/components/shared";

import { collapseWhiteSpace } from "../../../lib/viewers/htmlAnnotate";
import { checkSourceRange, rehypeSourceRanges, rewriteSelection, sourceRangeOf } from "../../../lib/viewers/markdownAnnotate";
import { AnnotateBar } from "../annotate/AnnotateBar";
import { useAnnotateEdit, useEscapeLeaves } from "../annotate/useAnnotateEdit";
import { viewerComponents, viewerUrlTransform } from "./viewerParts";

const REMARK_PLUGINS = [remarkGfm];
const REHYPE_PLUGINS = [rehypeSourceRanges];

export interface MarkdownRewriteArgs {
  markdown: string;
  instruction: string;
  selection: string;
}

export interface MarkdownAnnotateProps {
  text: string;
  className?: string;
  onSave: (text: string) => Promise<void> | void;
  onRewriteMarkdown: (args: MarkdownRewriteArgs) => Promise<string>;
  onExit?: () => void;
}

type Range = { start: number; end: number };

export function MarkdownAnnotate({ text, className, onSave, onRewriteMarkdown, onExit }: MarkdownAnnotateProps) {
  const container = useRef<HTMLDivElement>(null);
  const edit = useAnnotateEdit<Range>({
    text,
    rangeOf: checkSourceRange,
    rewrite: (markdown, instruction) => onRewriteMarkdown({ markdown, instruction, selection: rewriteSelection(markdown) }),
    save: onSave,
  });
  useEscapeLeaves(onExit, edit.box != null || edit.busy);

  const onClick = (e: MouseEvent) => {
    // the edit box is rendered at the page body, and its clicks come here through the portal
    const target = e.target as Element | null;
    if (!target || !container.current?.contains(target) || target.closest?.(".orv-fv__annotatebar")) return;
    // links and controls of the rendered text do nothing here: a click picks the element
    e.preventDefault();
    e.stopPropagation();
    const found = sourceRangeOf(e.target, container.current);
    if (!found) return;
    const r = found.element.getBoundingClientRect();
    edit.open({
      rect: { left: r.left, top: r.top, bottom: r.bottom },
      quote: collapseWhiteSpace(text.slice(found.start, found.end)),
      target: { start: found.start, end: found.end },
    });
  };

  return (
    <div
      ref={container}
      className={className ? `orv-fv__md orv-fv__md--annotate ${className}` : "orv-fv__md orv-fv__md--annotate"}
      onClickCapture={onClick}
    >
      <AnnotateBar sticky error={edit.error} onExit={onExit} />
      <Markdown remarkPlugins={REMARK_PLUGINS} rehypePlugins={REHYPE_PLUGINS} components={viewerComponents} urlTransform={viewerUrlTransform}>
        {text}
      </Markdown>
      {edit.box && (
        <AiEditBox
          rect={edit.box.rect}
          selectedText={edit.box.quote}
          busy={edit.busy}
          error={edit.error}
          onSubmit={edit.submit}
          onClose={edit.close}
        />
      )}
    </div>
  );
}
