"use client";
// A PDF drawn by pdf.js in the application itself (the same on the desktop and in a browser):
// pages drawn as they come into view, with their text laid over them for selecting and finding.
// A file pdf.js can't open is offered for download.
import { useEffect, useRef } from "react";

import { useI18n } from "@/lib/i18n";

import type { KindViewerProps } from "../types";
import { showPages } from "./pages";
import { NoPreview } from "../NoPreview";
import { usePdfDocument } from "./usePdfDocument";
import "./pdf.css";

export function PdfViewer({ entry, data }: KindViewerProps) {
  const { t } = useI18n();
  const state = usePdfDocument(data.base64);
  const box = useRef<HTMLDivElement>(null);
  const ready = state.status === "ready" ? state : null;

  useEffect(() => {
    if (!ready || !box.current) return;
    return showPages(box.current, ready.doc, ready.first);
  }, [ready]);

  if (state.status === "failed") return <NoPreview entry={entry} data={data} />;
  if (!ready) return <div className="orv-fv__empty orv-fv__loading">{t("file.loading.pdf")}</div>;
  return <div ref={box} className="orv-fv__pdf" role="document" aria-label={t("file.iframe.pdfPreview")} tabIndex={0} />;
}

export default PdfViewer;
