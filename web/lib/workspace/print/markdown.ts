import { createElement } from "react";
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";
import Markdown from "react-markdown";
import remarkBreaks from "remark-breaks";
import remarkGfm from "remark-gfm";

import { nativePrint, type PrintOutcome } from "./native";

export const PRINT_MARKDOWN_CLASS = "orv-print-markdown";
/** The class of the element a document view marks as the document's surface, and its mark while a print runs. */
export const PRINT_SURFACE_CLASS = "orv-print-surface";
export const PRINTING_SURFACE_CLASS = "orv-print-surface--printing-markdown";
const SURFACE_SELECTOR = `.${PRINT_SURFACE_CLASS}`;
const SETTLE_MS = 250;

/**
 * Renders Markdown into `container` and resolves, once it has rendered, with the function that
 * removes it again. The Markdown viewer of the editor provides its own; this one is the plain
 * rendering used until then.
 */
export type MarkdownRenderer = (markdown: string, container: HTMLElement) => Promise<() => void>;

const REMARK_PLUGINS = [remarkGfm, remarkBreaks];

export const plainMarkdownRenderer: MarkdownRenderer = async (markdown, container) => {
  const root = createRoot(container);
  flushSync(() => {
    root.render(createElement("div", { className: "orv-md" }, createElement(Markdown, { remarkPlugins: REMARK_PLUGINS }, markdown)));
  });
  return () => root.unmount();
};

const sleep = (ms: number) => new Promise<void>((r) => setTimeout(r, ms));

/**
 * Prints a note's Markdown: rendered off-screen inside `orv-print-markdown` (the only content
 * of the printout), printed 250 ms after it has rendered, and removed once the print is done.
 */
export async function printMarkdown(markdown: string, options: { render?: MarkdownRenderer; surface?: Element | null } = {}): Promise<PrintOutcome> {
  const render = options.render ?? plainMarkdownRenderer;
  const surface = options.surface ?? document.querySelector(SURFACE_SELECTOR);
  const container = document.createElement("div");
  container.className = PRINT_MARKDOWN_CLASS;
  container.setAttribute("aria-hidden", "true");
  Object.assign(container.style, { position: "fixed", left: "-10000px", top: "0", width: "800px" });
  const style = document.createElement("style");
  style.setAttribute("data-orv-print", "markdown");
  style.textContent = `@media print {
  body > *:not(.${PRINT_MARKDOWN_CLASS}) { display: none !important; }
  body > .${PRINT_MARKDOWN_CLASS} { position: static !important; left: auto !important; width: auto !important; }
}`;
  document.body.appendChild(container);
  document.head.appendChild(style);
  surface?.classList.add(PRINTING_SURFACE_CLASS);
  let unmount: (() => void) | null = null;
  try {
    unmount = await render(markdown, container);
    await sleep(SETTLE_MS);
    return await nativePrint();
  } finally {
    try {
      unmount?.();
    } catch {
      // the view is removed with its container anyway
    }
    container.remove();
    style.remove();
    surface?.classList.remove(PRINTING_SURFACE_CLASS);
  }
}
