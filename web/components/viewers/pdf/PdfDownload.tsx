"use client";
// A file pdf.js can't open: the notice of files without a preview, and a link that saves the
// contents under the file's name.
import { useEffect, useState } from "react";

import { useI18n } from "@/lib/i18n";
import type { ViewerData, ViewerEntry } from "@/lib/viewers";
import { pdfBytes } from "@/lib/viewers/pdf";

export function PdfDownload({ entry, data }: { entry: ViewerEntry; data: ViewerData }) {
  const { t } = useI18n();
  const [url, setUrl] = useState<string | null>(null);
  useEffect(() => {
    const made = URL.createObjectURL(new Blob([pdfBytes(data.base64) as BlobPart], { type: data.mime || "application/pdf" }));
    setUrl(made);
    return () => {
      URL.revokeObjectURL(made);
      setUrl(null);
    };
  }, [data.base64, data.mime]);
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
