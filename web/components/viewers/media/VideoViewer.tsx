"use client";
// A video file in the player.
import { useI18n } from "@/lib/i18n";
import { fileMime, mediaType } from "@/lib/viewers";

import type { KindViewerProps } from "../types";
import { useObjectUrl } from "../useObjectUrl";

export function VideoViewer({ entry, data }: KindViewerProps) {
  const { t } = useI18n();
  const url = useObjectUrl(data.base64, mediaType(fileMime(entry, data), "video"));
  if (!url) return <div className="orv-fv__empty">{t("file.loading.video")}</div>;
  return (
    <div className="orv-fv__media orv-fv__media--video">
      <video className="orv-fv__video" src={url} controls preload="metadata" aria-label={entry.name} />
    </div>
  );
}

export default VideoViewer;
