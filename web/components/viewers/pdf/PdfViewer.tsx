"use client";
// A PDF drawn by pdf.js in the application itself (the same on the desktop and in a browser):
// pages drawn as they come into view, with their text laid over them for selecting and finding.
// A file pdf.js can't open is offered for download. Where the storage reads files by parts, the
// viewer reads only the parts pdf.js asks for, and the whole file only for that download.
import { useEffect, useLayoutEffect, useRef, useState } from "react";

import { useI18n } from "@/lib/i18n";
import type { FileParts, ViewerData } from "@/lib/viewers";

import type { KindViewerProps } from "../types";
import { showPages } from "./pages";
import { NoPreview } from "../NoPreview";
import { usePdfDocument } from "./usePdfDocument";
import "./pdf.css";

/** The whole contents for the download once `failed`: `data` itself unless the file was read by parts. */
function useWholeOnFailure(failed: boolean, data: ViewerData, parts?: FileParts): ViewerData | null {
  const [whole, setWhole] = useState<{ parts: FileParts; data: ViewerData } | null>(null);
  useEffect(() => {
    if (!failed || !parts) return;
    let live = true;
    parts.whole().then(
      (read) => live && setWhole({ parts, data: read }),
      () => live && setWhole({ parts, data }),
    );
    return () => {
      live = false;
    };
  }, [failed, parts, data]);
  if (!parts) return data;
  return whole && whole.parts === parts ? whole.data : null;
}

export function PdfViewer({ entry, data, parts }: KindViewerProps) {
  const { t } = useI18n();
  const state = usePdfDocument(data.base64, parts);
  const whole = useWholeOnFailure(state.status === "failed", data, parts);
  const box = useRef<HTMLDivElement>(null);
  const ready = state.status === "ready" ? state : null;

  // as the box is placed, before it is first painted: page 1's drawing begins without waiting a frame
  useLayoutEffect(() => {
    if (!ready || !box.current) return;
    return showPages(box.current, ready.doc, ready.first);
  }, [ready]);

  if (state.status === "failed") {
    if (whole) return <NoPreview entry={entry} data={whole} />;
    return <div className="orv-fv__empty orv-fv__loading">{t("file.loading.pdf")}</div>;
  }
  if (!ready) return <div className="orv-fv__empty orv-fv__loading">{t("file.loading.pdf")}</div>;
  return <div ref={box} className="orv-fv__pdf" role="document" aria-label={t("file.iframe.pdfPreview")} tabIndex={0} />;
}

export default PdfViewer;
