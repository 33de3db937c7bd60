"use client";
// The properties block: the note's extra front-matter keys as editable rows.
import { Fragment, useState } from "react";
import { createPortal } from "react-dom";

import { useI18n } from "@/lib/i18n";

import { emptyRow, extraFromRows, keyProblem, rowsFromExtra, withKey, type PropertyRow } from "../../lib/editor/properties";

export function Properties({
  host,
  extra,
  onChange,
}: {
  host: HTMLElement;
  extra: Record<string, unknown> | undefined;
  onChange: (extra: Record<string, unknown> | undefined) => void;
}) {
  const { t } = useI18n();
  const [rows, setRows] = useState<PropertyRow[]>(() => rowsFromExtra(extra));
  const update = (next: PropertyRow[]) => {
    setRows(next);
    onChange(extraFromRows(next));
  };
  const edit = (id: string, patch: Partial<PropertyRow>) => update(rows.map((r) => (r.id === id ? { ...r, ...patch } : r)));
  // A key the note cannot store changes only what the field shows: nothing is written for it.
  const editKey = (id: string, typed: string) => {
    const next = rows.map((r) => (r.id === id ? withKey(r, typed) : r));
    if (keyProblem(typed)) setRows(next);
    else update(next);
  };
  return createPortal(
    <section className="orv-props" aria-label={t("editor.props.heading")}>
      <div className="orv-props__heading">{t("editor.props.heading")}</div>
      {rows.map((row) => {
        const problem = row.draft === undefined ? null : keyProblem(row.draft);
        return (
          <Fragment key={row.id}>
            <div className="orv-props__row">
              <input
                className="orv-props__key"
                value={row.draft ?? row.key}
                placeholder={t("editor.props.keyPlaceholder")}
                aria-invalid={problem ? true : undefined}
                onChange={(e) => editKey(row.id, e.target.value)}
              />
              <input
                className="orv-props__value"
                value={row.value}
                placeholder={t("editor.props.valuePlaceholder")}
                onChange={(e) => edit(row.id, { value: e.target.value, touched: true })}
              />
              <button
                type="button"
                className="orv-props__delete"
                title={t("editor.props.delete")}
                aria-label={t("editor.props.delete")}
                onClick={() => update(rows.filter((r) => r.id !== row.id))}
              >
                ×
              </button>
            </div>
            {problem && (
              <div className="orv-props__problem" role="alert" style={{ color: "#e03e3e", fontSize: "0.9em" }}>
                {t(problem)}
              </div>
            )}
          </Fragment>
        );
      })}
      <button type="button" className="orv-props__add" onClick={() => update([...rows, emptyRow()])}>
        {t("editor.props.add")}
      </button>
    </section>,
    host,
  );
}
