import type { FileKind } from "@/lib/fileKinds";

import { printHtmlFile } from "./html";
import { printMarkdown, type MarkdownRenderer } from "./markdown";
import { nativePrint, type PrintOutcome } from "./native";

export { cleanHtmlForPrint, HTML_PRINT_CSS, PRINT_HTML_FRAME_CLASS, printHtmlFile } from "./html";
export { plainMarkdownRenderer, PRINT_MARKDOWN_CLASS, PRINT_SURFACE_CLASS, PRINTING_SURFACE_CLASS, printMarkdown, type MarkdownRenderer } from "./markdown";
export { nativePrint, PRINT_FINISHED_EVENT, PRINT_TIMEOUT_MS, type PrintOutcome } from "./native";

/** What the print flow needs to know of the focused document. */
export type PrintableDocument =
  | {
      kind: "note";
      /** The saved body; null while the note has not loaded. */
      body: string | null;
      mode: "edit" | "preview" | "annotate";
      /** The editor's current Markdown (edit mode). */
      editorMarkdown?: () => string | null | undefined;
      /** For a sealed note: whether it is unlocked. */
      sealed?: { unlocked: boolean };
    }
  | {
      kind: FileKind;
      name: string;
      /** The file's text (HTML files); null or undefined while its data has not loaded. */
      text?: string | null;
      loaded: boolean;
      previewUrl?: string | null;
    };

export type PrintPlan =
  | { kind: "markdown"; markdown: string }
  | { kind: "html"; text: string; name: string; previewUrl: string | null }
  | { kind: "window" };

const WINDOW_KINDS: ReadonlySet<string> = new Set(["image", "code", "text"]);

/** How a document prints, or null when it is not printable (nothing focused, not loaded, other kinds). */
export function printPlanOf(doc: PrintableDocument | null | undefined): PrintPlan | null {
  if (!doc) return null;
  if (doc.kind === "note") {
    const note = doc as Extract<PrintableDocument, { kind: "note" }>;
    if (note.sealed && !note.sealed.unlocked) return { kind: "window" };
    const markdown = note.mode === "edit" && note.editorMarkdown ? (note.editorMarkdown() ?? note.body) : note.body;
    return markdown == null ? null : { kind: "markdown", markdown };
  }
  const file = doc as Extract<PrintableDocument, { name: string }>;
  if (!file.loaded) return null;
  if (file.kind === "html") {
    return typeof file.text === "string" ? { kind: "html", text: file.text, name: file.name, previewUrl: file.previewUrl ?? null } : null;
  }
  return WINDOW_KINDS.has(file.kind) ? { kind: "window" } : null;
}

export function isPrintable(doc: PrintableDocument | null | undefined): boolean {
  return printPlanOf(doc) !== null;
}

/**
 * Prints the document as its plan says; null when it is not printable (nothing happens then).
 * Resolves when the print is over and everything put up for it is removed.
 */
export async function printDocument(
  doc: PrintableDocument | null | undefined,
  options: { render?: MarkdownRenderer; surface?: Element | null } = {},
): Promise<PrintOutcome | null> {
  const plan = printPlanOf(doc);
  if (!plan) return null;
  if (plan.kind === "markdown") return printMarkdown(plan.markdown, options);
  if (plan.kind === "html") return printHtmlFile(plan.text, { name: plan.name, previewUrl: plan.previewUrl });
  return nativePrint();
}
