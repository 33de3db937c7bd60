"use client";
// Workbooks: the sheets (tabs when there are several) as tables, the large-sheet note when a sheet
// was cut, the download link when the file can't be read (legacy .xls, damaged or over-large files).
// A large workbook's first rows are shown while the rest of it is read.
import { useState } from "react";

import { useI18n } from "@/lib/i18n";
import { largeSheetNote, readWorkbook, type WorkbookView } from "@/lib/viewers";

import type { KindViewerProps } from "../types";
import { NoPreview } from "../NoPreview";
import { FIRST_ROWS, SheetTable } from "./SheetTable";
import { useFileRead } from "./useFileRead";
import "./office.css";

const readForView = (bytes: Uint8Array, early: (view: WorkbookView) => void) => readWorkbook(bytes, { firstRows: FIRST_ROWS, onFirstRows: early });

export function XlsxViewer({ entry, data }: KindViewerProps) {
  const { t } = useI18n();
  const read = useFileRead(data.base64, readForView);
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
