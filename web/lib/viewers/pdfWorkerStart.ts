// pdf.js's worker started ahead of need: loading and compiling its module takes a few hundred
// milliseconds, longer than pdf.js then takes to draw a page of text, so the window starts it once
// it is first idle after starting, and the first PDF opened finds it running. The worker is the
// window's one (see pdfjs.ts), kept for the life of the window.

/** At the latest this long after the window asks, the worker is started even if the window is never idle. */
export const PDF_WORKER_IDLE_TIMEOUT_MS = 3000;
/** Where the page has no idle callback (WebKit), the worker is started this long after the window asks. */
export const PDF_WORKER_START_DELAY_MS = 1500;

interface IdleWindow {
  requestIdleCallback?: (run: () => void, options?: { timeout: number }) => number;
  cancelIdleCallback?: (handle: number) => void;
}

/**
 * Starts the window's pdf.js worker (`start`, which loads pdf.js first) once the window is first
 * idle; answers the function that cancels a start not yet made. Nothing happens where the page
 * has no workers.
 */
export function startPdfWorkerWhenIdle(start: () => Promise<unknown>, target: Window & typeof globalThis = window): () => void {
  if (typeof target.Worker === "undefined") return () => {};
  let done = false;
  const run = () => {
    if (done) return;
    done = true;
    // a worker that can't start now is started again when a PDF is opened
    start().catch(() => {});
  };
  const idle = target as unknown as IdleWindow;
  if (idle.requestIdleCallback && idle.cancelIdleCallback) {
    const handle = idle.requestIdleCallback(run, { timeout: PDF_WORKER_IDLE_TIMEOUT_MS });
    return () => {
      done = true;
      idle.cancelIdleCallback!(handle);
    };
  }
  const timer = target.setTimeout(run, PDF_WORKER_START_DELAY_MS);
  return () => {
    done = true;
    target.clearTimeout(timer);
  };
}
