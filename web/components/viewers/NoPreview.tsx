"use client";
// A file shown only as a download: with no viewer of its kind, the notice; when its viewer could
// not read it, the viewer's message and the file's name. The link saves the contents under the
// file's name.
import { useI18n } from "@/lib/i18n";
import { fileMime, type ViewerData, type ViewerEntry } from "@/lib/viewers";

import { useObjectUrl } from "./useObjectUrl";

export function NoPreview({ entry, data, message }: { entry: ViewerEntry; data: ViewerData; message?: string }) {
  const { t } = useI18n();
  const url = useObjectUrl(data.base64, fileMime(entry, data));
  return (
    <div className={message ? "orv-fv__empty orv-fv__failed" : "orv-fv__empty orv-fv__nopreview"} role={message ? "alert" : undefined}>
      {message ? (
        <>
          <p className="orv-fv__failed-message">{message}</p>
          <p className="orv-fv__failed-name">{entry.name}</p>
        </>
      ) : (
        <p>{t("file.noPreview")}</p>
      )}
      {url && (
        <a className="orv-fv__download" href={url} download={entry.name}>
          {`\u2913 ${t("file.download")}`}
        </a>
      )}
    </div>
  );
}
