"use client";
// A picture: the file's contents on an object URL.
import { useI18n } from "@/lib/i18n";
import { fileMime } from "@/lib/viewers";

import type { KindViewerProps } from "../types";
import { useObjectUrl } from "../useObjectUrl";

export function ImageViewer({ entry, data }: KindViewerProps) {
  const { t } = useI18n();
  const url = useObjectUrl(data.base64, fileMime(entry, data));
  if (!url) return <div className="orv-fv__empty">{t("file.loading.image")}</div>;
  return (
    <div className="orv-fv__imgwrap">
      <img className="orv-fv__img" src={url} alt={entry.name} />
    </div>
  );
}

export default ImageViewer;
