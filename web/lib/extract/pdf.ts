// The text of a PDF through pdf.js (loaded with the first PDF): the first MAX_PDF_PAGES pages in
// order, stopping once MAX_PDF_CHARS characters are collected, or sooner once the pages read fix
// all of the finished text the caller keeps. In a page pdf.js runs in a worker of the
// extraction's own (pdf.text-worker.mjs: pages' small content streams inflated in one step), kept
// between extractions; a long document's pages are shared with a second such worker where the
// machine has the cores (it opens the document once the first has found it long: a short one
// never waits for it). More workers than two were measured slower on a busy machine.
import { loadPdfjs, pdfAssets } from "@/lib/viewers";

export const MAX_PDF_PAGES = 500;
export const MAX_PDF_CHARS = 500_000;
/** Pages asked of one document ahead of the ones being read, so its worker never waits. */
const LOOKAHEAD = 8;
/** A document of more pages than this is shared with a second worker, on four cores or more. */
const SHARED_FROM = 32;

interface TextItemLike {
  str?: string;
}

interface PdfDoc {
  getPage(n: number): Promise<{
    streamTextContent(): ReadableStream<unknown>;
    cleanup(): boolean | void;
  }>;
}

/** One page's text items joined with a space, runs of blanks collapsed, trimmed. */
async function pageText(doc: PdfDoc, n: number): Promise<string> {
  const page = await doc.getPage(n);
  // read chunk by chunk: WebKitGTK's streams can't be iterated with for await, as
  // getTextContent does
  const reader = page.streamTextContent().getReader();
  const strings: string[] = [];
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    for (const item of (value as { items?: TextItemLike[] }).items ?? []) strings.push(item.str ?? "");
  }
  page.cleanup();
  return strings
    .join(" ")
    .replace(/[ \t]+/g, " ")
    .trim();
}

/**
 * How long a page's text is once its line breaks are made LF and its blank lines at most one in
 * a row, as the common finish makes them. A page's text is trimmed, so no run of line breaks
 * spans the blank line between two pages: the finished text of pages in order is their finished
 * lengths plus two per blank line.
 */
function finishedLength(text: string): number {
  if (!/[\r\n]/.test(text)) return text.length;
  return text.replace(/\r\n?/g, "\n").replace(/\n{3,}/g, "\n\n").length;
}

/**
 * The text of a PDF: its non-empty page texts joined with a blank line. `wanted`: how many
 * characters of the finished text (see finishText) the caller keeps; pages stop being read once
 * the pages read in order hold that many, as the ones after could only add to the end.
 */
export async function pdfText(bytes: Uint8Array, wanted = Infinity): Promise<string> {
  const { pdfjs, takeTextWorkers, releaseTextWorkers } = await loadPdfjs();
  const inPage = typeof document !== "undefined" && typeof Worker !== "undefined";
  const assets = inPage ? pdfAssets(document.baseURI) : null;
  const open = (worker?: ReturnType<typeof takeTextWorkers>[number]) =>
    pdfjs.getDocument({
      // pdf.js hands its data to the worker: a copy keeps the caller's bytes
      data: bytes.slice(),
      ...(assets ? { cMapUrl: assets.cMapUrl, standardFontDataUrl: assets.standardFontDataUrl, wasmUrl: assets.wasmUrl, iccUrl: assets.iccUrl } : {}),
      ...(worker ? { worker } : {}),
      isEvalSupported: false,
      // the one warning of a failed extraction is ours
      verbosity: pdfjs.VerbosityLevel.ERRORS,
    });
  let taken = 0;
  const take = (count: number) => {
    taken++;
    return takeTextWorkers(count)[count - 1];
  };
  const tasks = [open(inPage ? take(1) : undefined)];
  try {
    const doc = await tasks[0].promise;
    const last = Math.min(doc.numPages, MAX_PDF_PAGES);
    // LOOKAHEAD readers take the next page not yet taken, so the worker always has pages asked
    // of it; pages stop being taken once the pages read in order from the first hold
    // MAX_PDF_CHARS characters, or `wanted` characters finished.
    const texts: Array<string | undefined> = [];
    let next = 1;
    let inOrder = 1;
    let collected = 0;
    let finished = -2;
    const enough = () => collected >= MAX_PDF_CHARS || finished >= wanted;
    const reader = async (from: PdfDoc) => {
      while (next <= last && !enough()) {
        const n = next++;
        texts[n] = await pageText(from, n);
        for (; texts[inOrder] !== undefined; inOrder++) {
          const text = texts[inOrder]!;
          collected += text.length;
          if (text !== "") finished += finishedLength(text) + 2;
        }
      }
    };
    const readers = Array.from({ length: LOOKAHEAD }, () => reader(doc));
    let shared: Promise<unknown> | null = null;
    if (inPage && last > SHARED_FROM && (navigator.hardwareConcurrency ?? 1) >= 4) {
      const task = open(take(2));
      tasks.push(task);
      task.promise.then(
        (second) => {
          if (next <= last && !enough()) shared = Promise.all(Array.from({ length: LOOKAHEAD }, () => reader(second)));
        },
        // a second worker that can't open the document leaves its pages to the first
        () => {},
      );
    }
    await Promise.all(readers);
    // the pages the second worker took are waited for; once the first has taken the last page,
    // the second takes none, so one still opening the document is not
    if (shared) await shared;

    const pages: string[] = [];
    let kept = 0;
    for (let n = 1; n <= last && kept < MAX_PDF_CHARS && texts[n] !== undefined; n++) {
      const text = texts[n]!;
      if (text === "") continue;
      pages.push(text);
      kept += text.length;
    }
    return pages.join("\n\n");
  } finally {
    await Promise.allSettled(tasks.map((t) => t.destroy()));
    for (; taken > 0; taken--) releaseTextWorkers();
  }
}
