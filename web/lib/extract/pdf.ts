// The text of a PDF through pdf.js (loaded with the first PDF, in the window's shared worker):
// the first MAX_PDF_PAGES pages in order, stopping once MAX_PDF_CHARS characters are collected.
import { loadPdfjs, pdfAssets } from "@/lib/viewers";

export const MAX_PDF_PAGES = 500;
export const MAX_PDF_CHARS = 500_000;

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
    const pages: string[] = [];
    let collected = 0;
    for (let n = 1; n <= Math.min(doc.numPages, MAX_PDF_PAGES) && collected < MAX_PDF_CHARS; n++) {
      const page = await doc.getPage(n);
      const content = await page.getTextContent();
      page.cleanup();
      const text = (content.items as TextItemLike[])
        .map((i) => i.str ?? "")
        .join(" ")
        .replace(/[ \t]+/g, " ")
        .trim();
      if (text === "") continue;
      pages.push(text);
      collected += text.length;
    }
    return pages.join("\n\n");
  } finally {
    await task.destroy();
  }
}
