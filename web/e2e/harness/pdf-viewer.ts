// Mounts the PDF viewer in a page over a workspace file read through the page's own storage (the
// bridge in a browser, the command channel on the desktop), by parts as the file view reads it
// or whole, in a box of a fixed size, and times the reads and the first page's paint. (No JSX:
// see menu-shortcuts.ts.)
import { createElement } from "react";
import { createRoot, type Root } from "react-dom/client";

import { I18nProvider } from "@/components/i18n";
import { PdfViewer, startPdfWorker, stopPdfWorker, warmPdfWorker } from "@/components/viewers/pdf/testing";
import type { FileParts } from "@/lib/viewers";
import { fileKindOf, getWorkspaceApi } from "@/lib/workspace";

export interface Timing {
  /** Read whole: from asking for the file to its contents in the page. By parts: the reads' time, summed. */
  readMs: number;
  /** Read whole: from the contents in the page to the first frame that shows page 1 drawn. By parts: as `wholeMs`. */
  paintMs: number;
  /** From asking for the file to the first frame that shows page 1 drawn. */
  wholeMs: number;
  /** The bytes read. */
  bytes: number;
  /** The reads made. */
  reads: number;
}

let current: { root: Root; host: HTMLElement } | null = null;

const frame = () => new Promise<void>((resolve) => requestAnimationFrame(() => resolve()));

/** Resolves at the first frame after page 1 is drawn under `host`. */
function firstPaint(host: HTMLElement): Promise<void> {
  return new Promise((resolve) => {
    const done = () => {
      if (!host.querySelector('.orv-fv__pdf-page[data-page="1"][data-drawn]')) return false;
      observer.disconnect();
      void frame().then(resolve);
      return true;
    };
    const observer = new MutationObserver(done);
    observer.observe(host, { subtree: true, childList: true, attributes: true, attributeFilter: ["data-drawn"] });
    done();
  });
}

export interface Options {
  box?: { width: number; height: number };
  /**
   * pdf.js's worker: left as it is (running since an earlier open), "idle" (started anew and
   * warmed with its small page before the file is asked for, as the window starts it once first
   * idle: the first PDF opened in a window), "cold" (ended, so the viewer starts it once the contents are there: a PDF
   * opened before the window was first idle) or "with-read" (started anew as the read begins).
   */
  worker?: "idle" | "cold" | "with-read";
  /** Read the file whole first, as the viewer does where the storage can't read parts. */
  whole?: boolean;
}

let reads = { ms: 0, bytes: 0, count: 0 };

/** Mounts the viewer over `relPath` of `root` (replacing any viewer mounted before); answers when the contents came. */
export async function mount(
  root: string,
  relPath: string,
  { box = { width: 900, height: 700 }, worker, whole = false }: Options = {},
): Promise<{ readMs: number; readAt: number; t0: number }> {
  unmount();
  if (worker) stopPdfWorker();
  if (worker === "idle") await warmPdfWorker();
  const host = document.createElement("div");
  host.style.cssText = `position:fixed;left:0;top:0;width:${box.width}px;height:${box.height}px;display:flex;flex-direction:column`;
  document.body.append(host);
  reads = { ms: 0, bytes: 0, count: 0 };
  const api = getWorkspaceApi(root);
  const t0 = performance.now();
  if (worker === "with-read") startPdfWorker();
  const entry = { relPath, name: relPath.split("/").pop()!, kind: fileKindOf(relPath) };
  const readRange = api.readFileRange?.bind(api);
  let parts: FileParts | undefined;
  let data = { base64: "", mime: "application/pdf" };
  if (!whole && readRange) {
    parts = {
      read: async (begin, end) => {
        const at = performance.now();
        const got = await readRange(relPath, begin, end);
        reads.ms += performance.now() - at;
        reads.bytes += got.bytes.length;
        reads.count++;
        return got;
      },
      whole: () => api.readFileData(relPath),
    };
  } else {
    data = await api.readFileData(relPath);
    reads = { ms: performance.now() - t0, bytes: (data.base64.length / 4) * 3, count: 1 };
  }
  const readAt = performance.now();
  current = { root: createRoot(host), host };
  current.root.render(createElement(I18nProvider, null, createElement(PdfViewer, { entry, root, data, parts, text: "", editable: false })));
  return { readMs: readAt - t0, readAt, t0 };
}

/** Opens `relPath` in the viewer and waits for its first page to be drawn. */
export async function open(root: string, relPath: string, options?: Options): Promise<Timing> {
  const { readAt, t0 } = await mount(root, relPath, options);
  await firstPaint(current!.host);
  const end = performance.now();
  return { readMs: reads.ms, paintMs: end - readAt, wholeMs: end - t0, bytes: reads.bytes, reads: reads.count };
}

/** How many pixels of page `page`'s canvas are not white, and the canvas's size. */
export function inked(page = 1): { width: number; height: number; inked: number } {
  const canvas = current?.host.querySelector<HTMLCanvasElement>(`.orv-fv__pdf-page[data-page="${page}"] canvas`);
  if (!canvas) return { width: 0, height: 0, inked: 0 };
  const { data } = canvas.getContext("2d")!.getImageData(0, 0, canvas.width, canvas.height);
  let count = 0;
  for (let i = 0; i < data.length; i += 4) if (data[i] < 240 || data[i + 1] < 240 || data[i + 2] < 240) count++;
  return { width: canvas.width, height: canvas.height, inked: count };
}

/** Whether pdf.js runs in a worker thread of its own (it falls back to the page's thread silently). */
export function workerThread(): boolean {
  return !(globalThis as { pdfjsWorker?: unknown }).pdfjsWorker;
}

export function unmount(): void {
  if (!current) return;
  current.root.unmount();
  current.host.remove();
  current = null;
}
