"use client";
// Workbooks: the sheets (tabs when there are several) as tables, the large-sheet note when a sheet
// was cut, the download link when the file can't be read (legacy .xls, damaged or over-large files).
import { useState } from "react";

import { useI18n } from "@/lib/i18n";
import { largeSheetNote, readWorkbook } from "@/lib/viewers";

import type { KindViewerProps } from "../types";
import { NoPreview } from "../NoPreview";
import { SheetTable } from "./SheetTable";
import { useFileRead } from "./useFileRead";
import "./office.css";

export function XlsxViewer({ entry, data }: KindViewerProps) {
  const { t } = useI18n();
  const read = useFileRead(data.base64, readWorkbook);
  const [active, setActive] = useState(0);
  if (read.status === "loading") return <div className="orv-fv__empty">{t("file.loading.spreadsheet")}</div>;
  if (read.status === "error" || read.value.sheets.length === 0) return <NoPreview message={t("file.xlsx.error")} entry={entry} data={data} />;
  const { sheets } = read.value;
  const index = Math.min(active, sheets.length - 1);
  const note = largeSheetNote(t, sheets);
  return (
    <div className="orv-fv__xlsx">
      {note && <div className="orv-fv__note">{note}</div>}
      {sheets.length > 1 && (
        <div className="orv-fv__sheettabs" role="tablist">
          {sheets.map((s, i) => (
            <button key={i} type="button" role="tab" aria-selected={i === index} className="orv-fv__sheettab" onClick={() => setActive(i)}>
              {s.name}
            </button>
          ))}
        </div>
      )}
      <div className="orv-fv__sheet" role="tabpanel">
        <SheetTable key={index} sheet={sheets[index]} />
      </div>
    </div>
  );
}

export default XlsxViewer;
