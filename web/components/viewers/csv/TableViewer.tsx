"use client";
// A comma- or tab-separated file as a table: the first row heads it, a "#" column numbers the
// rest. An editable file gets a second tab with its text, saved as it is typed, with the file's
// own line ends (a text area hands back LF only).
import { useMemo, useState } from "react";

import { useI18n } from "@/lib/i18n";
import { delimiterOf, keepLineEnds, parseDelimited, tableOf } from "@/lib/viewers";

import type { KindViewerProps } from "../types";
import { useTextDraft } from "./useTextDraft";

function Table({ text, name }: { text: string; name: string }) {
  const { t } = useI18n();
  const table = useMemo(() => tableOf(parseDelimited(text, delimiterOf(name))), [text, name]);
  if (!table) return <div className="orv-fv__empty">{t("file.csv.empty")}</div>;
  return (
    <div className="orv-fv__tablewrap">
      <table className="orv-fv__table">
        <thead>
          <tr>
            <th className="orv-fv__rownum">#</th>
            {table.header.map((cell, i) => (
              <th key={i}>{cell}</th>
            ))}
          </tr>
        </thead>
        <tbody>
          {table.rows.map((row, r) => (
            <tr key={r}>
              <td className="orv-fv__rownum">{r + 1}</td>
              {row.map((cell, i) => (
                <td key={i}>{cell}</td>
              ))}
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

type Tab = "table" | "edit";

function EditableTable({
  name,
  text,
  onSaveText,
  onDirtyChange,
}: { name: string; text: string } & Pick<KindViewerProps, "onDirtyChange"> & {
    onSaveText: NonNullable<KindViewerProps["onSaveText"]>;
  }) {
  const { t } = useI18n();
  const draft = useTextDraft(text, onSaveText, onDirtyChange);
  const [tab, setTab] = useState<Tab>("table");
  const tabs: ReadonlyArray<[Tab, string]> = [
    ["table", t("file.csv.table")],
    ["edit", t("common.edit")],
  ];
  return (
    <div className="orv-fv__csv">
      <div className="orv-fv__tabs" role="tablist">
        {tabs.map(([id, label]) => (
          <button
            key={id}
            type="button"
            role="tab"
            aria-selected={tab === id}
            className={tab === id ? "orv-fv__tab orv-fv__tab--on" : "orv-fv__tab"}
            onClick={() => setTab(id)}
          >
            {label}
          </button>
        ))}
      </div>
      {tab === "table" ? (
        <Table text={draft.text} name={name} />
      ) : (
        <textarea
          className="orv-fv__csvedit"
          aria-label={name}
          spellCheck={false}
          value={draft.text}
          onChange={(e) => draft.edit(keepLineEnds(draft.text, e.target.value))}
        />
      )}
    </div>
  );
}

export function TableViewer({ entry, text, editable, onSaveText, onDirtyChange }: KindViewerProps) {
  if (editable && onSaveText) return <EditableTable name={entry.name} text={text} onSaveText={onSaveText} onDirtyChange={onDirtyChange} />;
  return <Table text={text} name={entry.name} />;
}

export default TableViewer;
