// pdf.js and the window's one pdf.js worker (a module worker from the application's own origin),
// shared by the PDF viewer and the text extraction. This module is loaded on first use only: see
// `loadPdfjs` in index.ts.
import * as pdfjs from "pdfjs-dist";
import { GlobalWorkerOptions, PDFWorker } from "pdfjs-dist";

import { pdfAssets } from "./pdf";

export { pdfjs };

let worker: PDFWorker | null = null;

/** Starts the window's pdf.js worker unless it runs. */
export function startPdfWorker(): PDFWorker {
  if (!worker || worker.destroyed) {
    GlobalWorkerOptions.workerSrc = pdfAssets(document.baseURI).workerSrc;
    worker = new PDFWorker();
    // a worker that fails to start (or is ended while starting) fails the documents opened in it
    worker.promise.catch(() => {});
  }
  return worker;
}

/** Ends the window's pdf.js worker (documents open in it stop working). */
export function stopPdfWorker(): void {
  worker?.destroy();
  worker = null;
}
