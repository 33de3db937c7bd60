"use client";
import type { KindViewerProps } from "../types";

export function PdfViewer({ entry }: KindViewerProps) {
  return <div className="orv-fv__empty">{entry.name}</div>;
}

export default PdfViewer;
