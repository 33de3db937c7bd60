// Opening a PDF with pdf.js. One worker (a module worker from the application's own origin)
// serves every document of the window; it starts when this bundle loads, so a file opens without
// waiting for pdf.js to start when the bundle was loaded while the file was being read. pdf.js
// reads a file a part at a time, asking for the parts it needs: from the storage itself where it
// reads parts of files (the bridge's ranged read, the desktop's command), so page 1 of a large
// file shows after reading little more than page 1; else from the Base64 contents read whole,
// decoding only the parts asked for.
import { getDocument, PDFDataRangeTransport, type PDFDocumentLoadingTask, type PDFDocumentProxy } from "pdfjs-dist";

import { base64Range, pdfBytes, readableByParts, readPieces, readSpan } from "@/lib/viewers/pdf";
import { startPdfWorker, viewerDocumentOptions } from "@/lib/viewers/pdfjs";
import type { FileParts } from "@/lib/viewers";
import { base64Size } from "@/lib/workspace";

/** The size of the parts pdf.js asks for, and of the first part handed to it unasked. */
const PART = 65_536;
/** A long span pdf.js asks for (a large picture) is read in pieces of this size, two at a time. */
const PIECE = 2 * 1024 * 1024;

export { startPdfWorker, stopPdfWorker, warmPdfWorker } from "@/lib/viewers/pdfjs";

if (typeof window !== "undefined" && typeof Worker !== "undefined") startPdfWorker();

/** Where a PDF's bytes come from: Base64 contents read whole, or the file read by parts. */
export type PdfSource = { base64: string } | { parts: FileParts };

/** A PDF being opened; destroy it to stop or to let the document go. */
export interface PdfOpening {
  promise: Promise<PDFDocumentProxy>;
  /** Called when the file is protected by a password. */
  onPassword?: (...args: unknown[]) => void;
  destroy(): Promise<void>;
}

/** Hands pdf.js the parts it asks for, from `read`; `onFailure` when a part can't be had. */
class Parts extends PDFDataRangeTransport {
  constructor(
    size: number,
    first: Uint8Array,
    private readonly read: (begin: number, end: number, stopped: () => boolean) => Uint8Array | Promise<Uint8Array>,
    private readonly onFailure: () => void,
  ) {
    super(size, first);
  }

  /** pdf.js has let the document go: parts still coming are dropped, and no more are asked for. */
  private aborted = false;
  private readonly stopped = () => this.aborted;

  override requestDataRange(begin: number, end: number): void {
    // answered after pdf.js has noted the request
    queueMicrotask(async () => {
      let part: Uint8Array;
      try {
        part = await this.read(begin, end, this.stopped);
      } catch {
        if (!this.aborted) this.onFailure();
        return;
      }
      if (this.aborted) return;
      try {
        this.onDataRange(begin, part);
      } catch {
        // a request pdf.js has given up meanwhile
      }
    });
  }

  override abort(): void {
    this.aborted = true;
  }
}

function load(source: { range: PDFDataRangeTransport } | { data: Uint8Array }): PDFDocumentLoadingTask {
  return getDocument({
    ...viewerDocumentOptions(),
    ...("range" in source ? { range: source.range, rangeChunkSize: PART, disableStream: true, disableAutoFetch: true } : source),
  });
}

/** The task's own opening, its password callback passed on. */
function opening(task: PDFDocumentLoadingTask): PdfOpening {
  const open: PdfOpening = { promise: task.promise, destroy: () => task.destroy() };
  task.onPassword = (...args: unknown[]) => open.onPassword?.(...args);
  return open;
}

function fromBase64(base64: string): PdfOpening {
  if (!readableByParts(base64)) return opening(load({ data: pdfBytes(base64) }));
  const fail = () => void task.destroy().catch(() => {});
  const task = load({ range: new Parts(base64Size(base64), base64Range(base64, 0, PART), (b, e) => base64Range(base64, b, e), fail) });
  return opening(task);
}

/** The file's first part tells its size; pdf.js is handed the document once that is known. */
function fromParts(parts: FileParts): PdfOpening {
  let task: PDFDocumentLoadingTask | null = null;
  let ended = false;
  // the worker starts while the first part is read
  startPdfWorker();
  const open: PdfOpening = {
    destroy: async () => {
      ended = true;
      await task?.destroy();
    },
    promise: (async () => {
      const head = await parts.read(0, PART);
      if (ended) throw new Error("the PDF was closed while it was opened");
      const size = head.size;
      const first = head.bytes.length === Math.min(PART, size) ? head.bytes : await readSpan(parts, size, 0, Math.min(PART, size));
      if (ended) throw new Error("the PDF was closed while it was opened");
      const fail = () => void task?.destroy().catch(() => {});
      task = load({ range: new Parts(size, first, (b, e, stopped) => readPieces(parts, size, b, e, { piece: PIECE, stopped }), fail) });
      task.onPassword = (...args: unknown[]) => open.onPassword?.(...args);
      return task.promise;
    })(),
  };
  return open;
}

/** Starts opening a PDF; destroy the opening to stop it or to let the document go. */
export function openPdf(source: PdfSource): PdfOpening {
  return "parts" in source ? fromParts(source.parts) : fromBase64(source.base64);
}
