import type { ReactNode } from "react";
import Markdown, { type Components } from "react-markdown";
import remarkBreaks from "remark-breaks";
import remarkGfm from "remark-gfm";

const PREVIEW_MAX = 600;
const PREVIEW_MIN_LINE_CUT = 300;

/** The short preview text of a note body, as Markdown. */
export function notePreviewText(body: string | null | undefined): string {
  let text = (body ?? "")
    .replace(/\r\n/g, "\n")
    .replace(/\n{3,}/g, "\n\n")
    .trim();
  if (text.length > PREVIEW_MAX) {
    text = text.slice(0, PREVIEW_MAX);
    const newline = text.lastIndexOf("\n");
    if (newline > PREVIEW_MIN_LINE_CUT) text = text.slice(0, newline);
    text = `${text.trimEnd()}…`;
  }
  const fences = text.split("\n").filter((line) => line.startsWith("```")).length;
  if (fences % 2 === 1) text += "\n```";
  return text
    .replace(/!\[\[[^\]]*\]\]/g, "")
    .replace(/!\[[^\]]*\]\([^)]*\)/g, "")
    .replace(/\[\[([^\]]*)\]\]/g, (_, inner: string) => {
      const bar = inner.indexOf("|");
      return (bar >= 0 ? inner.slice(bar + 1) : inner).trim();
    })
    .trim();
}

const REMARK_PLUGINS = [remarkGfm, remarkBreaks];

/** Links read as plain text; images are left out. */
const COMPONENTS: Components = {
  a: ({ children }) => <span className="orv-npb__link">{children}</span>,
  img: () => null,
};

export interface NotePreviewProps {
  body: string | null | undefined;
  className?: string;
  empty?: ReactNode;
}

/** A short Markdown preview of a note body; the `empty` content when there is nothing to show. */
export function NotePreview({ body, className, empty = null }: NotePreviewProps) {
  const text = notePreviewText(body);
  if (!text) return <>{empty}</>;
  return (
    <div className={className ? `orv-npb ${className}` : "orv-npb"}>
      <Markdown remarkPlugins={REMARK_PLUGINS} components={COMPONENTS}>
        {text}
      </Markdown>
    </div>
  );
}
