"use client";
// An audio file: its name and the player.
import { useI18n } from "@/lib/i18n";
import { fileMime, mediaType } from "@/lib/viewers";

import type { KindViewerProps } from "../types";
import { useObjectUrl } from "../useObjectUrl";

export function AudioViewer({ entry, data }: KindViewerProps) {
  const { t } = useI18n();
  const url = useObjectUrl(data.base64, mediaType(fileMime(entry, data), "audio"));
  if (!url) return <div className="orv-fv__empty">{t("file.loading.audio")}</div>;
  return (
    <div className="orv-fv__media orv-fv__media--audio">
      <p className="orv-fv__medianame">{entry.name}</p>
      <audio className="orv-fv__audio" src={url} controls preload="metadata" />
    </div>
  );
}

export default AudioViewer;
