"use client";
// The sheet tabs: switch, rename in place, delete after a confirmation, add a sheet.
import { useState } from "react";

import { useI18n } from "@/lib/i18n";
import { deleteSheet, type MindmapDocument, newId, type Sheet } from "@/lib/mindmap";

import { AddIcon, CloseIcon } from "./icons";
import type { MindmapEditorModel } from "./useMindmapEditor";

export interface MindmapSheetsProps {
  model: MindmapEditorModel;
  allowSheetOps: boolean;
  counts?: Readonly<Record<string, number>>;
  resolveNewSheetId?: (id: string) => string;
  canDeleteSheet?: (sheetId: string, doc: MindmapDocument) => boolean;
}

/** A new sheet after `count` others: "<Sheet> <count + 1>", logic-right, with only a central topic. */
export function newSheet(count: number, sheetWord: string, centralTitle: string, id = newId()): Sheet {
  return {
    id,
    title: `${sheetWord} ${count + 1}`,
    structure: "logic-right",
    root: { id: newId(), title: centralTitle, children: [], createdAt: new Date().toISOString() },
    relationships: [],
    extra: {},
  };
}

export function MindmapSheets({ model: m, allowSheetOps, counts, resolveNewSheetId, canDeleteSheet }: MindmapSheetsProps) {
  const { t } = useI18n();
  const [renaming, setRenaming] = useState<{ id: string; draft: string } | null>(null);
  const [confirming, setConfirming] = useState<Sheet | null>(null);
  const { doc, editable } = m;
  if (doc.sheets.length < 2 && !editable) return null;
  const ops = editable && allowSheetOps;
  const deletable = (s: Sheet) => ops && doc.sheets.length > 1 && (canDeleteSheet?.(s.id, doc) ?? true);

  const commitRename = () => {
    if (!renaming) return;
    const title = renaming.draft.trim();
    const s = doc.sheets.find((x) => x.id === renaming.id);
    setRenaming(null);
    if (s && title && title !== s.title) m.file.change((d) => ({ ...d, sheets: d.sheets.map((x) => (x.id === s.id ? { ...x, title } : x)) }));
  };
  const add = () => {
    const id = newId();
    const sheet = newSheet(doc.sheets.length, t("file.mindmap.sheet"), t("file.mindmap.centralTopic"), resolveNewSheetId?.(id) ?? id);
    m.changeSheets({ sheets: [...doc.sheets, sheet], activeSheetId: sheet.id });
  };

  return (
    <div className="orv-mm__sheets" role="tablist" aria-label={t("file.mindmap.sheet")}>
      {doc.sheets.map((s) => {
        const active = s.id === m.sheet.id;
        const count = counts?.[s.id] ?? 0;
        return (
          <div key={s.id} className={active ? "orv-mm__sheet orv-mm__sheet--active" : "orv-mm__sheet"}>
            {renaming?.id === s.id ? (
              <input
                className="orv-mm__sheet-field"
                autoFocus
                value={renaming.draft}
                aria-label={t("file.mindmap.renameSheet")}
                onChange={(e) => setRenaming({ id: s.id, draft: e.target.value })}
                onBlur={() => setRenaming(null)}
                onKeyDown={(e) => {
                  if (e.key === "Enter") commitRename();
                  else if (e.key === "Escape") setRenaming(null);
                }}
              />
            ) : (
              <button
                type="button"
                role="tab"
                aria-selected={active}
                className="orv-mm__sheet-tab"
                title={editable ? t("file.mindmap.renameSheet") : s.title}
                onClick={() => m.switchSheet(s.id)}
                onDoubleClick={() => editable && setRenaming({ id: s.id, draft: s.title })}
              >
                {s.title}
                {count > 0 && (
                  <span className="orv-mm__sheet-count" title={t("file.mindmap.sheetComments", { count })}>
                    {count}
                  </span>
                )}
              </button>
            )}
            {deletable(s) && (
              <button
                type="button"
                className="orv-mm__sheet-del"
                aria-label={t("file.mindmap.deleteSheetNamed", { title: s.title })}
                title={t("file.mindmap.deleteSheet")}
                onClick={() => setConfirming(s)}
              >
                <CloseIcon aria-hidden="true" />
              </button>
            )}
          </div>
        );
      })}
      {ops && (
        <button type="button" className="orv-mm__sheet-add" aria-label={t("file.mindmap.addSheet")} title={t("file.mindmap.addSheet")} onClick={add}>
          <AddIcon aria-hidden="true" />
        </button>
      )}
      {confirming && (
        <div className="orv-mm__confirm" role="alertdialog" onKeyDown={(e) => e.key === "Escape" && setConfirming(null)}>
          <p>{t("file.mindmap.deleteSheetConfirm", { title: confirming.title })}</p>
          <button
            type="button"
            className="orv-mm__confirm-yes"
            autoFocus
            onClick={() => (setConfirming(null), m.changeSheets(deleteSheet(doc, confirming.id)))}
          >
            {t("file.mindmap.deleteSheet")}
          </button>
          <button type="button" onClick={() => setConfirming(null)}>
            {t("common.cancel")}
          </button>
        </div>
      )}
    </div>
  );
}
