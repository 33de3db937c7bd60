// The text of a PDF through pdf.js (loaded with the first PDF, in the window's shared worker):
// the first MAX_PDF_PAGES pages in order, stopping once MAX_PDF_CHARS characters are collected.
import { loadPdfjs, pdfAssets } from "@/lib/viewers";

export const MAX_PDF_PAGES = 500;
export const MAX_PDF_CHARS = 500_000;
/** Pages asked of pdf.js ahead of the one being read. */
const LOOKAHEAD = 8;

interface TextItemLike {
  str?: string;
}

export async function pdfText(bytes: Uint8Array): Promise<string> {
  const { pdfjs, startPdfWorker } = await loadPdfjs();
  const inPage = typeof document !== "undefined" && typeof Worker !== "undefined";
  const assets = inPage ? pdfAssets(document.baseURI) : null;
  const task = pdfjs.getDocument({
    // pdf.js hands its data to the worker: a copy keeps the caller's bytes
    data: bytes.slice(),
    ...(assets ? { cMapUrl: assets.cMapUrl, standardFontDataUrl: assets.standardFontDataUrl, wasmUrl: assets.wasmUrl, iccUrl: assets.iccUrl } : {}),
    ...(inPage ? { worker: startPdfWorker() } : {}),
    isEvalSupported: false,
    // the one warning of a failed extraction is ours
    verbosity: pdfjs.VerbosityLevel.ERRORS,
  });
  try {
    const doc = await task.promise;
    const last = Math.min(doc.numPages, MAX_PDF_PAGES);
    const pageText = async (n: number) => {
      const page = await doc.getPage(n);
      // read chunk by chunk: WebKitGTK's streams can't be iterated with for await, as
      // getTextContent does
      const reader = page.streamTextContent().getReader();
      const items: TextItemLike[] = [];
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        items.push(...((value as { items?: TextItemLike[] }).items ?? []));
      }
      page.cleanup();
      return items
        .map((i) => i.str ?? "")
        .join(" ")
        .replace(/[ \t]+/g, " ")
        .trim();
    };
    // the next pages are asked for while one is read, so the worker never waits for the page
    const ahead = new Map<number, Promise<string>>();
    const ask = (n: number) => {
      if (n <= last && !ahead.has(n)) ahead.set(n, pageText(n));
    };
    const pages: string[] = [];
    let collected = 0;
    try {
      for (let n = 1; n <= last && collected < MAX_PDF_CHARS; n++) {
        for (let k = n; k < n + LOOKAHEAD; k++) ask(k);
        const text = await ahead.get(n)!;
        ahead.delete(n);
        if (text === "") continue;
        pages.push(text);
        collected += text.length;
      }
    } finally {
      // pages asked for but not taken settle before the document goes
      await Promise.allSettled(ahead.values());
    }
    return pages.join("\n\n");
  } finally {
    await task.destroy();
  }
}
