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

/** Workers beside the window's one, for work that a document's pages share out (text extraction). */
const helpers: PDFWorker[] = [];
let helpersInUse = 0;
let helpersIdle: ReturnType<typeof setTimeout> | undefined;
/** Helpers are ended this long after their last use. */
const HELPERS_IDLE_MS = 30_000;

/**
 * `count` helper workers, started on first use and kept while they serve; give them back with
 * `releasePdfHelpers` (they end once unused for a while).
 */
export function takePdfHelpers(count: number): PDFWorker[] {
  clearTimeout(helpersIdle);
  helpersInUse++;
  for (let i = helpers.length - 1; i >= 0; i--) if (helpers[i].destroyed) helpers.splice(i, 1);
  while (helpers.length < count) {
    GlobalWorkerOptions.workerSrc = pdfAssets(document.baseURI).workerSrc;
    const helper = new PDFWorker();
    helper.promise.catch(() => {});
    helpers.push(helper);
  }
  return helpers.slice(0, count);
}

export function releasePdfHelpers(): void {
  helpersInUse = Math.max(0, helpersInUse - 1);
  if (helpersInUse > 0) return;
  clearTimeout(helpersIdle);
  helpersIdle = setTimeout(() => {
    if (helpersInUse > 0) return;
    for (const helper of helpers.splice(0)) helper.destroy();
  }, HELPERS_IDLE_MS);
}
