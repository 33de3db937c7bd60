"use client";
// A file with no viewer of its kind: the notice and a link that saves its contents under its name.
import { useI18n } from "@/lib/i18n";
import { fileMime, type ViewerData, type ViewerEntry } from "@/lib/viewers";

import { useObjectUrl } from "./useObjectUrl";

export function NoPreview({ entry, data }: { entry: ViewerEntry; data: ViewerData }) {
  const { t } = useI18n();
  const url = useObjectUrl(data.base64, fileMime(entry, data));
  return (
    <div className="orv-fv__empty orv-fv__nopreview">
      <p>{t("file.noPreview")}</p>
      {url && (
        <a className="orv-fv__download" href={url} download={entry.name}>
          {`\u2913 ${t("file.download")}`}
        </a>
      )}
    </div>
  );
}
