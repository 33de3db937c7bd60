"use client";
// A link file: the page it names in the web frame, or why it can't be read.
import { useMemo } from "react";

import { useI18n } from "@/lib/i18n";
import { readLinkFile } from "@/lib/viewers";

import type { KindViewerProps } from "../types";
import { WebFrameViewer } from "./WebFrameViewer";

export function LinkViewer({ text }: KindViewerProps) {
  const { t } = useI18n();
  const link = useMemo(() => readLinkFile(text), [text]);
  if (!link) {
    return (
      <div className="orv-fv__empty orv-fv__empty--error" role="alert">
        <span className="orv-fv__alert" aria-hidden="true">
          {"\u26A0"}
        </span>
        <span>{t("file.link.parseError")}</span>
      </div>
    );
  }
  return <WebFrameViewer url={link.url} title={link.title} />;
}

export default LinkViewer;
