// pdf.js and the window's one pdf.js worker (a module worker from the application's own origin),
// shared by the PDF viewer and the text extraction. This module is loaded on first use only: see
// `loadPdfjs` in index.ts.
import * as pdfjs from "pdfjs-dist";
import { getDocument, GlobalWorkerOptions, PDFWorker } from "pdfjs-dist";
import type { DocumentInitParameters } from "pdfjs-dist/types/src/display/api";

import { base64ToBytes } from "@/lib/workspace";

import { bitmapsInWorker, MAX_CANVAS_PIXELS, pdfAssets } from "./pdf";
import { WARM_UP_PDF } from "./pdfWarmUp";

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

/** What the viewer opens every document with, in the window's worker. */
export function viewerDocumentOptions(): DocumentInitParameters {
  const { cMapUrl, standardFontDataUrl, wasmUrl, iccUrl } = pdfAssets(document.baseURI);
  return {
    cMapUrl,
    standardFontDataUrl,
    wasmUrl,
    iccUrl,
    worker: startPdfWorker(),
    // a file's fonts are never compiled into script
    isEvalSupported: false,
    isOffscreenCanvasSupported: bitmapsInWorker(navigator.userAgent),
    // No picture needs more pixels than the largest page canvas drawn. Without a bound pdf.js
    // finds the engine's own by making canvases of a large picture's size in the worker and
    // reading them back (150 ms for a 3000 × 2000 picture before it can be decoded).
    canvasMaxAreaInBytes: MAX_CANVAS_PIXELS * 4,
  };
}

let warmed: { worker: PDFWorker; done: Promise<void> } | null = null;

/**
 * Starts the window's pdf.js worker unless it runs and has pdf.js open and draw a small page
 * (pdfWarmUp.ts) in it, once per worker; answers when that page is drawn. Never fails: a page
 * that can't be drawn leaves the worker as it is.
 */
export function warmPdfWorker(): Promise<void> {
  const worker = startPdfWorker();
  if (warmed?.worker === worker) return warmed.done;
  const done = (async () => {
    const task = getDocument({ ...viewerDocumentOptions(), data: base64ToBytes(WARM_UP_PDF) });
    try {
      const doc = await task.promise;
      const page = await doc.getPage(1);
      const canvas = document.createElement("canvas");
      const viewport = page.getViewport({ scale: 1 });
      canvas.width = Math.ceil(viewport.width);
      canvas.height = Math.ceil(viewport.height);
      await page.render({ canvas, viewport }).promise;
      await page.getTextContent();
      canvas.width = canvas.height = 0;
    } catch {
      // (a worker ended meanwhile, or a page without canvas)
    } finally {
      await task.destroy().catch(() => {});
    }
  })();
  warmed = { worker, done };
  return done;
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
