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

/** A worker of the text extraction's own, with the pdf.js worker it carries. */
interface TextWorker {
  thread: Worker;
  pdf: PDFWorker;
}

/** The text extraction's workers (pdf.text-worker.mjs), kept between extractions. */
const textWorkers: TextWorker[] = [];
let textWorkersInUse = 0;
let textWorkersIdle: ReturnType<typeof setTimeout> | undefined;
/** The text extraction's workers are ended this long after their last use. */
const TEXT_WORKERS_IDLE_MS = 30_000;

/**
 * `count` workers for text extraction, started on first use and kept while they serve; give them
 * back with `releaseTextWorkers` (they end once unused for a while).
 */
export function takeTextWorkers(count: number): PDFWorker[] {
  clearTimeout(textWorkersIdle);
  textWorkersInUse++;
  for (let i = textWorkers.length - 1; i >= 0; i--) {
    if (textWorkers[i].pdf.destroyed) textWorkers.splice(i, 1)[0].thread.terminate();
  }
  while (textWorkers.length < count) {
    const thread = new Worker(pdfAssets(document.baseURI).textWorkerSrc, { type: "module" });
    // (the typings leave out the port that pdf.js takes)
    const pdf = new PDFWorker({ port: thread } as unknown as ConstructorParameters<typeof PDFWorker>[0]);
    pdf.promise.catch(() => {});
    textWorkers.push({ thread, pdf });
  }
  return textWorkers.slice(0, count).map((w) => w.pdf);
}

export function releaseTextWorkers(): void {
  textWorkersInUse = Math.max(0, textWorkersInUse - 1);
  if (textWorkersInUse > 0) return;
  clearTimeout(textWorkersIdle);
  textWorkersIdle = setTimeout(() => {
    if (textWorkersInUse > 0) return;
    for (const { thread, pdf } of textWorkers.splice(0)) {
      pdf.destroy();
      thread.terminate();
    }
  }, TEXT_WORKERS_IDLE_MS);
}
