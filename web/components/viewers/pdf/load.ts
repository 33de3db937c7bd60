// Opening a PDF with pdf.js. One worker (a module worker from the application's own origin)
// serves every document of the window; it starts when this bundle loads, so a file opens without
// waiting for pdf.js to start when the bundle was loaded while the file was being read. pdf.js
// reads a file a part at a time, asking for the parts it needs: only those are decoded from the
// Base64 contents, so page 1 of a large file shows after decoding little more than page 1.
import { getDocument, PDFDataRangeTransport, type PDFDocumentLoadingTask } from "pdfjs-dist";

import { base64Range, pdfAssets, pdfBytes, readableByParts } from "@/lib/viewers/pdf";
import { startPdfWorker } from "@/lib/viewers/pdfjs";
import { base64Size } from "@/lib/workspace";

/** The size of the parts pdf.js asks for, and of the first part handed to it unasked. */
const PART = 65_536;

export { startPdfWorker, stopPdfWorker } from "@/lib/viewers/pdfjs";

if (typeof window !== "undefined" && typeof Worker !== "undefined") startPdfWorker();

/** Hands pdf.js the parts of Base64 contents it asks for; `onFailure` when a part can't be decoded. */
class Base64Parts extends PDFDataRangeTransport {
  constructor(
    private readonly base64: string,
    private readonly onFailure: () => void,
  ) {
    super(base64Size(base64), base64Range(base64, 0, PART));
  }

  override requestDataRange(begin: number, end: number): void {
    // answered after pdf.js has noted the request
    queueMicrotask(() => {
      let part: Uint8Array;
      try {
        part = base64Range(this.base64, begin, end);
      } catch {
        this.onFailure();
        return;
      }
      this.onDataRange(begin, part);
    });
  }
}

/** Starts loading Base64 contents as a PDF; destroy the task to stop it or to let the document go. */
export function openPdf(base64: string): PDFDocumentLoadingTask {
  const { cMapUrl, standardFontDataUrl, wasmUrl, iccUrl } = pdfAssets(document.baseURI);
  const parts = readableByParts(base64);
  const range = parts ? new Base64Parts(base64, () => void task.destroy().catch(() => {})) : undefined;
  const task = getDocument({
    cMapUrl,
    standardFontDataUrl,
    wasmUrl,
    iccUrl,
    ...(range ? { range, rangeChunkSize: PART, disableStream: true, disableAutoFetch: true } : { data: pdfBytes(base64) }),
    worker: startPdfWorker(),
    // a file's fonts are never compiled into script
    isEvalSupported: false,
  });
  return task;
}
