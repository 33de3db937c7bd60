// A file's contents opened as a PDF document with its first page, for as long as the viewer shows
// those contents: new contents open anew, and the document is let go when they change or the
// viewer closes.
import { useLayoutEffect, useState } from "react";
import type { PDFDocumentProxy, PDFPageProxy } from "pdfjs-dist";

import type { FileParts } from "@/lib/viewers";

import { openPdf } from "./load";

export type PdfDocumentState =
  | { status: "loading" }
  | { status: "ready"; doc: PDFDocumentProxy; first: PDFPageProxy }
  /** pdf.js could not open the contents (damaged, not a PDF, protected by a password). */
  | { status: "failed" };

/** Opens `parts` when given (the file read by parts), else the Base64 contents. */
export function usePdfDocument(base64: string, parts?: FileParts): PdfDocumentState {
  const key = parts ?? base64;
  const [state, setState] = useState<{ key: FileParts | string; value: PdfDocumentState } | null>(null);

  // as the viewer is placed, not after the frame that shows it "loading": pdf.js starts a frame sooner
  useLayoutEffect(() => {
    let live = true;
    const task = openPdf(typeof key === "string" ? { base64: key } : { parts: key });
    // letting a document go never fails the page, even when its worker has already ended
    const letGo = () => void task.destroy().catch(() => {});
    // a protected file is one pdf.js can't open here: no password is asked for
    task.onPassword = () => {
      if (live) setState({ key, value: { status: "failed" } });
      letGo();
    };
    task.promise
      .then(async (doc) => {
        const first = await doc.getPage(1);
        if (live) setState({ key, value: { status: "ready", doc, first } });
      })
      .catch(() => {
        if (live) setState({ key, value: { status: "failed" } });
      });
    return () => {
      live = false;
      letGo();
    };
  }, [key]);

  // a document of older contents is never shown for newer ones
  return state && state.key === key ? state.value : { status: "loading" };
}
