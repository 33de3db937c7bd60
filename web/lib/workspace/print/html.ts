import { isDesktop } from "@/lib/client";

import { nativePrint, type PrintOutcome } from "./native";

export const PRINT_HTML_FRAME_CLASS = "orv-print-html-frame";
const FRAME_HEIGHT = 900;
const FONTS_WAIT_MS = 2_000;
const CLEANUP_MS = 60_000;

/** The print style sheet put into every printed HTML file. */
export const HTML_PRINT_CSS = `@page { margin: 16mm; }
html, body { height: auto !important; width: auto !important; overflow: visible !important; }
* { -webkit-print-color-adjust: exact !important; print-color-adjust: exact !important; }
img, svg, canvas, table, pre, blockquote { break-inside: avoid; page-break-inside: avoid; max-width: 100% !important; }
video, audio, button { display: none !important; }`;

/**
 * A copy of an HTML file fit for printing in a frame without scripts: scripts, frames, objects,
 * embeds and refresh meta elements removed, forms turned into plain blocks, every "on…"
 * attribute removed, the preview address (when given) as the only base, the file name as the
 * title when it has none, and the print style sheet.
 */
export function cleanHtmlForPrint(html: string, options: { name: string; previewUrl?: string | null }): string {
  const doc = new DOMParser().parseFromString(html, "text/html");
  for (const el of Array.from(doc.querySelectorAll("script, iframe, object, embed, meta"))) {
    if (el.tagName === "META" && (el.getAttribute("http-equiv") ?? "").trim().toLowerCase() !== "refresh") continue;
    el.remove();
  }
  for (const form of Array.from(doc.querySelectorAll("form"))) {
    const block = doc.createElement("div");
    for (const name of ["id", "class", "style"]) {
      const value = form.getAttribute(name);
      if (value != null) block.setAttribute(name, value);
    }
    while (form.firstChild) block.appendChild(form.firstChild);
    form.replaceWith(block);
  }
  for (const el of Array.from(doc.querySelectorAll("*"))) {
    for (const attr of Array.from(el.attributes)) {
      if (attr.name.toLowerCase().startsWith("on")) el.removeAttribute(attr.name);
    }
  }
  const head = doc.head;
  if (options.previewUrl) {
    for (const base of Array.from(doc.querySelectorAll("base"))) base.remove();
    const base = doc.createElement("base");
    base.setAttribute("href", options.previewUrl);
    head.prepend(base);
  }
  const title = doc.querySelector("title");
  if (!title || !title.textContent?.trim()) {
    const el = title ?? head.appendChild(doc.createElement("title"));
    el.textContent = options.name;
  }
  const style = doc.createElement("style");
  style.textContent = HTML_PRINT_CSS;
  head.appendChild(style);
  return `<!DOCTYPE html>\n${doc.documentElement.outerHTML}`;
}

const sleep = (ms: number) => new Promise<void>((r) => setTimeout(r, ms));

function loaded(frame: HTMLIFrameElement): Promise<void> {
  return new Promise<void>((resolve) => {
    frame.addEventListener("load", () => resolve(), { once: true });
  }).then(async () => {
    const fonts = frame.contentDocument?.fonts;
    if (fonts?.ready) await fonts.ready;
  });
}

/**
 * Prints an HTML file through a hidden frame that holds its cleaned copy; only the frame shows
 * in the printout. The frame and its print style are removed once the print is done.
 */
export async function printHtmlFile(html: string, options: { name: string; previewUrl?: string | null }): Promise<PrintOutcome> {
  const frame = document.createElement("iframe");
  frame.setAttribute("sandbox", "allow-same-origin allow-modals");
  frame.setAttribute("aria-hidden", "true");
  frame.tabIndex = -1;
  Object.assign(frame.style, {
    position: "fixed",
    left: "-10000px",
    top: "0",
    width: "1280px",
    height: `${FRAME_HEIGHT}px`,
    border: "0",
    background: "transparent",
    pointerEvents: "none",
  });
  const ready = loaded(frame);
  frame.srcdoc = cleanHtmlForPrint(html, options);
  document.body.appendChild(frame);
  await Promise.race([ready.catch(() => {}), sleep(FONTS_WAIT_MS)]);

  const content = frame.contentDocument?.documentElement?.scrollHeight ?? 0;
  frame.style.height = `${Math.max(FRAME_HEIGHT, content)}px`;
  frame.classList.add(PRINT_HTML_FRAME_CLASS);
  const style = document.createElement("style");
  style.setAttribute("data-orv-print", "html");
  style.textContent = `@media print {
  body > *:not(.${PRINT_HTML_FRAME_CLASS}) { display: none !important; }
  body > .${PRINT_HTML_FRAME_CLASS} { display: block !important; position: static !important; left: auto !important; width: 100% !important; }
}`;
  document.head.appendChild(style);

  let removed = false;
  let cap: ReturnType<typeof setTimeout> | undefined;
  const cleanup = () => {
    if (removed) return;
    removed = true;
    clearTimeout(cap);
    frame.remove();
    style.remove();
  };
  try {
    frame.contentWindow?.addEventListener("afterprint", cleanup, { once: true });
  } catch {
    // a frame whose window we may not reach
  }
  // The desktop's print reports its own end (or gives up after its limit) while its dialog is
  // open; removing the frame before that would print the window instead of the file.
  if (!isDesktop()) cap = setTimeout(cleanup, CLEANUP_MS);
  try {
    return await nativePrint();
  } finally {
    cleanup();
  }
}
