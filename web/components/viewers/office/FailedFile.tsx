"use client";
// A file the viewer could not read: the viewer's message, the file's name and a link that saves
// the contents under that name.
import { useI18n } from "@/lib/i18n";
import { base64ToBytes } from "@/lib/workspace";
import type { ViewerData, ViewerEntry } from "@/lib/viewers";

/** Saves `data` as a file named `name` through a temporary object URL. */
function save(name: string, data: ViewerData): void {
  const url = URL.createObjectURL(new Blob([base64ToBytes(data.base64) as BlobPart], { type: data.mime || "application/octet-stream" }));
  const a = document.createElement("a");
  a.href = url;
  a.download = name;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60_000);
}

export function FailedFile({ message, entry, data }: { message: string; entry: ViewerEntry; data: ViewerData }) {
  const { t } = useI18n();
  return (
    <div className="orv-fv__empty orv-fv__failed" role="alert">
      <div className="orv-fv__failed-message">{message}</div>
      <div className="orv-fv__failed-name">{entry.name}</div>
      <a
        className="orv-fv__download"
        href="#"
        onClick={(e) => {
          e.preventDefault();
          save(entry.name, data);
        }}
      >
        {"⤓ "}
        {t("file.download")}
      </a>
    </div>
  );
}
