"use client";
import type { KindViewerProps } from "../types";

export function MarkdownFile({ entry }: KindViewerProps) {
  return <div className="orv-fv__empty">{entry.name}</div>;
}

export default MarkdownFile;
