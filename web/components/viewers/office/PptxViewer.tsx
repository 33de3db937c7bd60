"use client";
// Presentations, text and pictures only: per slide its number, its paragraphs and its pictures.
import { useI18n } from "@/lib/i18n";
import { readPresentation } from "@/lib/viewers";

import type { KindViewerProps } from "../types";
import { useFileRead } from "./useFileRead";
import "./office.css";

export function PptxViewer({ data }: KindViewerProps) {
  const { t } = useI18n();
  const read = useFileRead(data.base64, readPresentation);
  if (read.status === "loading") return <div className="orv-fv__empty">{t("file.pptx.extracting")}</div>;
  if (read.status === "error") return <div className="orv-fv__empty">{t("file.pptx.error")}</div>;
  if (read.value.length === 0) return <div className="orv-fv__empty">{t("file.pptx.noSlides")}</div>;
  return (
    <div className="orv-fv__pptx">
      <div className="orv-fv__note">{t("file.pptx.limited")}</div>
      {read.value.map((slide, i) => (
        <section key={i} className="orv-fv__slide">
          <h3 className="orv-fv__slide-head">{t("file.pptx.slide", { n: i + 1 })}</h3>
          {slide.paragraphs.length > 0 && <div className="orv-fv__slide-text">{slide.paragraphs.join("\n")}</div>}
          {slide.images.map((src, j) => (
            <img key={j} className="orv-fv__slide-img" src={src} alt={t("file.pptx.slideImageAlt", { slide: i + 1, n: j + 1 })} />
          ))}
        </section>
      ))}
    </div>
  );
}

export default PptxViewer;
