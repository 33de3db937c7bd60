// The text of a PDF through pdf.js (loaded with the first PDF): the first MAX_PDF_PAGES pages in
// order, stopping once MAX_PDF_CHARS characters are collected. In a page pdf.js runs in workers of
// the extraction's own (pdf.text-worker.mjs: pages' small content streams inflated in one step),
// kept between extractions; a long document is opened in a few of them at once, each taking the
// next page not yet taken, so its pages are read on several cores, and the texts are put back in
// page order.
import { loadPdfjs, pdfAssets } from "@/lib/viewers";

export const MAX_PDF_PAGES = 500;
export const MAX_PDF_CHARS = 500_000;
/** Pages asked of one document ahead of the ones being read, so its worker never waits. */
const LOOKAHEAD = 8;
/** Documents of more pages than this share them out among helper workers. */
const SHARED_FROM_PAGES = 40;
/** The most helper workers beside the window's own. */
const MAX_HELPERS = 3;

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
  let text = "";
  let first = true;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    for (const item of (value as { items?: TextItemLike[] }).items ?? []) {
      text = first ? (item.str ?? "") : `${text} ${item.str ?? ""}`;
      first = false;
    }
  }
  page.cleanup();
  return text.replace(/[ \t]+/g, " ").trim();
}

/** Workers beside the first worth starting for `pages` pages. */
function helperCount(pages: number): number {
  const forced = (globalThis as { __pdfHelpers?: number }).__pdfHelpers;
  if (forced !== undefined) return forced;
  if (pages <= SHARED_FROM_PAGES) return 0;
  const cores = typeof navigator !== "undefined" && navigator.hardwareConcurrency > 0 ? navigator.hardwareConcurrency : 2;
  return Math.max(0, Math.min(MAX_HELPERS, cores - 1, Math.floor(pages / SHARED_FROM_PAGES) - 1));
}

export async function pdfText(bytes: Uint8Array): Promise<string> {
  const { pdfjs, takeTextWorkers, releaseTextWorkers } = await loadPdfjs();
  const inPage = typeof document !== "undefined" && typeof Worker !== "undefined";
  const assets = inPage ? pdfAssets(document.baseURI) : null;
  let taken = 0;
  const take = (count: number) => {
    taken++;
    return takeTextWorkers(count);
  };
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
  const tasks = [open(inPage ? take(1)[0] : undefined)];
  try {
    const __t0 = performance.now();
    const doc = await tasks[0].promise;
    (globalThis as { __opened?: number }).__opened = performance.now() - __t0;
    const last = Math.min(doc.numPages, MAX_PDF_PAGES);
    const docs: PdfDoc[] = [doc];
    const helpers = helperCount(last);
    if (helpers > 0) {
      const more = take(1 + helpers)
        .slice(1)
        .map((worker) => open(worker));
      tasks.push(...more);
      // a helper that can't open the document leaves its share to the others
      for (const opened of await Promise.allSettled(more.map((t) => t.promise))) if (opened.status === "fulfilled") docs.push(opened.value);
    }

    // Each document takes the next page not yet taken; pages stop being taken once the pages
    // read in order from the first hold MAX_PDF_CHARS characters.
    const texts: Array<string | undefined> = [];
    let next = 1;
    let inOrder = 1;
    let collected = 0;
    const enough = () => collected >= MAX_PDF_CHARS;
    const reader = async (d: PdfDoc) => {
      while (next <= last && !enough()) {
        const n = next++;
        texts[n] = await pageText(d, n);
        for (; texts[inOrder] !== undefined; inOrder++) collected += texts[inOrder]!.length;
      }
    };
    await Promise.all(docs.flatMap((d) => Array.from({ length: LOOKAHEAD }, () => reader(d))));

    const pages: string[] = [];
    let kept = 0;
    for (let n = 1; n <= last && kept < MAX_PDF_CHARS; n++) {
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
