"use client";
// Word documents converted to HTML (sanitised: see docxToHtml). Links to the document's own
// bookmarks scroll to them; links to http(s) addresses open outside with no opener.
import type { MouseEvent } from "react";

import { useI18n } from "@/lib/i18n";
import { DOC_ID_PREFIX, docxToHtml } from "@/lib/viewers";

import type { KindViewerProps } from "../types";
import { useFileRead } from "./useFileRead";
import "./office.css";

function followBookmark(e: MouseEvent<HTMLDivElement>): void {
  const anchor = (e.target as Element).closest?.("a[href^='#']");
  if (!anchor) return;
  e.preventDefault();
  const id = DOC_ID_PREFIX + decodeURIComponent(anchor.getAttribute("href")!.slice(1));
  for (const el of Array.from(e.currentTarget.querySelectorAll("[id]"))) {
    if (el.id === id) {
      el.scrollIntoView({ block: "start" });
      return;
    }
  }
}

export function DocxViewer({ data }: KindViewerProps) {
  const { t } = useI18n();
  const read = useFileRead(data.base64, docxToHtml);
  if (read.status === "loading") return <div className="orv-fv__empty">{t("file.docx.rendering")}</div>;
  if (read.status === "error") return <div className="orv-fv__empty">{t("file.docx.error")}</div>;
  if (!read.value)
    return (
      <div className="orv-fv__md orv-fv__docx">
        <em>{t("file.docx.empty")}</em>
      </div>
    );
  return <div className="orv-fv__md orv-fv__docx" onClick={followBookmark} dangerouslySetInnerHTML={{ __html: read.value }} />;
}

export default DocxViewer;
