// Opening a PDF with pdf.js: one worker (a module worker from the application's own origin) serves
// every document of the window, so a second file opens without starting pdf.js again.
import { getDocument, GlobalWorkerOptions, PDFWorker, type PDFDocumentLoadingTask } from "pdfjs-dist";

import { pdfAssets, pdfBytes } from "@/lib/viewers/pdf";

let worker: PDFWorker | null = null;

/** The window's pdf.js worker, started on first use. */
function sharedWorker(workerSrc: string): PDFWorker {
  if (!worker || worker.destroyed) {
    GlobalWorkerOptions.workerSrc = workerSrc;
    worker = new PDFWorker();
  }
  return worker;
}

/** Starts loading Base64 contents as a PDF; destroy the task to stop it or to let the document go. */
export function openPdf(base64: string): PDFDocumentLoadingTask {
  const { workerSrc, ...urls } = pdfAssets(document.baseURI);
  // the worker starts loading while the contents are decoded
  const shared = sharedWorker(workerSrc);
  return getDocument({
    ...urls,
    data: pdfBytes(base64),
    worker: shared,
    // a file's fonts are never compiled into script
    isEvalSupported: false,
  });
}
