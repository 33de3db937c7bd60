"use client";
// The type editor's action rows: name, display and summary, and on demand the definition:
// parameters, operations (each with its own fields, a properties object as JSON text) and effects.
import { useState } from "react";

import {
  EFFECT_FIELDS,
  EFFECT_KINDS,
  OPERATION_KINDS,
  PROPERTY_TYPES,
  dropRow,
  newActionRow,
  newEffectRow,
  newOperationRow,
  newParameterRow,
  patchRow,
  withPropertiesText,
  type ActionRow,
  type EffectKind,
  type EffectRow,
  type OperationKind,
  type OperationRow,
  type ParameterRow,
  type ParameterType,
} from "@/lib/graph";
import { useI18n } from "@/lib/i18n";

const PARAMETER_TYPES: readonly ParameterType[] = [...PROPERTY_TYPES, "objectReference"];
const PROPERTIES_PLACEHOLDER = '{"name": "{{name}}"}';

type Change<R> = (rows: R[]) => void;

function Parameters({ rows, onChange }: { rows: ParameterRow[]; onChange: Change<ParameterRow> }) {
  const { t } = useI18n();
  const set = (key: string, patch: Partial<ParameterRow>) => onChange(patchRow(rows, key, patch));
  return (
    <div className="orv-oexp__def-part">
      <h5>{t("graph.oexp.editor.parameters")}</h5>
      {rows.map((p) => (
        <div key={p.key} className="orv-oexp__editrow" data-row="parameter">
          <input
            aria-label="name"
            placeholder={t("graph.oexp.editor.parameterName")}
            value={p.name}
            onChange={(e) => set(p.key, { name: e.target.value })}
          />
          <select aria-label="type" value={p.type} onChange={(e) => set(p.key, { type: e.target.value as ParameterType })}>
            {PARAMETER_TYPES.map((v) => (
              <option key={v} value={v}>
                {v}
              </option>
            ))}
          </select>
          {p.type === "objectReference" ? (
            <input
              aria-label="objectType"
              placeholder="objectType"
              value={p.objectType}
              onChange={(e) => set(p.key, { objectType: e.target.value })}
            />
          ) : null}
          <label>
            <input type="checkbox" checked={p.required} onChange={(e) => set(p.key, { required: e.target.checked })} />
            {t("graph.oexp.editor.required")}
          </label>
          <button type="button" onClick={() => onChange(dropRow(rows, p.key))}>
            {t("graph.oexp.editor.remove")}
          </button>
        </div>
      ))}
      <button type="button" onClick={() => onChange([...rows, newParameterRow()])}>
        {t("graph.oexp.editor.addParameter")}
      </button>
    </div>
  );
}

const FIELD_PLACEHOLDER: Record<string, string> = {
  target: "{{equipment}}",
  from: "{{from}}",
  to: "{{to}}",
  predicate: "predicate",
  objectType: "objectType",
};

function Operation({ row, onChange }: { row: OperationRow; onChange(row: OperationRow): void }) {
  const { t } = useI18n();
  const field = (name: "objectType" | "target" | "from" | "to" | "predicate") => (
    <input
      key={name}
      aria-label={name}
      placeholder={FIELD_PLACEHOLDER[name]}
      value={row[name]}
      onChange={(e) => onChange({ ...row, [name]: e.target.value })}
    />
  );
  const fields =
    row.op === "createObject"
      ? [field("objectType")]
      : row.op === "modifyObject" || row.op === "deleteObject"
        ? [field("target")]
        : [field("from"), field("to"), field("predicate")];
  const withProps = row.op === "createObject" || row.op === "modifyObject";
  return (
    <>
      <select aria-label="op" value={row.op} onChange={(e) => onChange({ ...row, op: e.target.value as OperationKind })}>
        {OPERATION_KINDS.map((k) => (
          <option key={k} value={k}>
            {k}
          </option>
        ))}
      </select>
      {fields}
      {withProps ? (
        <span className="orv-oexp__json">
          <textarea
            aria-label="properties"
            rows={3}
            placeholder={PROPERTIES_PLACEHOLDER}
            value={row.propertiesText}
            onChange={(e) => onChange(withPropertiesText(row, e.target.value))}
          />
          {row.propertiesError ? (
            <small className="orv-oexp__error">
              {t(row.propertiesError === "json" ? "graph.oexp.editor.notJson" : "graph.oexp.editor.notObject")}
            </small>
          ) : null}
        </span>
      ) : null}
    </>
  );
}

function Operations({ rows, onChange }: { rows: OperationRow[]; onChange: Change<OperationRow> }) {
  const { t } = useI18n();
  return (
    <div className="orv-oexp__def-part">
      <h5>{t("graph.oexp.editor.operations")}</h5>
      {rows.map((o) => (
        <div key={o.key} className="orv-oexp__editrow" data-row="operation">
          <Operation row={o} onChange={(next) => onChange(rows.map((r) => (r.key === o.key ? next : r)))} />
          <button type="button" onClick={() => onChange(dropRow(rows, o.key))}>
            {t("graph.oexp.editor.remove")}
          </button>
        </div>
      ))}
      <button type="button" onClick={() => onChange([...rows, newOperationRow()])}>
        {t("graph.oexp.editor.addOperation")}
      </button>
    </div>
  );
}

const LONG_FIELDS = new Set(["body", "text", "notes"]);

function Effects({ rows, onChange }: { rows: EffectRow[]; onChange: Change<EffectRow> }) {
  const { t } = useI18n();
  return (
    <div className="orv-oexp__def-part">
      <h5>{t("graph.oexp.editor.effects")}</h5>
      {rows.map((e) => (
        <div key={e.key} className="orv-oexp__editrow" data-row="effect">
          <select aria-label="kind" value={e.kind} onChange={(ev) => onChange(patchRow(rows, e.key, { kind: ev.target.value as EffectKind }))}>
            {EFFECT_KINDS.map((k) => (
              <option key={k} value={k}>
                {k}
              </option>
            ))}
          </select>
          {EFFECT_FIELDS[e.kind].map((name) =>
            LONG_FIELDS.has(name) ? (
              <textarea
                key={name}
                aria-label={name}
                placeholder={name}
                rows={2}
                value={e[name]}
                onChange={(ev) => onChange(patchRow(rows, e.key, { [name]: ev.target.value }))}
              />
            ) : (
              <input
                key={name}
                aria-label={name}
                placeholder={name}
                value={e[name]}
                onChange={(ev) => onChange(patchRow(rows, e.key, { [name]: ev.target.value }))}
              />
            ),
          )}
          <button type="button" onClick={() => onChange(dropRow(rows, e.key))}>
            {t("graph.oexp.editor.remove")}
          </button>
        </div>
      ))}
      <button type="button" onClick={() => onChange([...rows, newEffectRow()])}>
        {t("graph.oexp.editor.addEffect")}
      </button>
    </div>
  );
}

function Action({ row, onChange, onRemove }: { row: ActionRow; onChange(row: ActionRow): void; onRemove(): void }) {
  const { t } = useI18n();
  const [open, setOpen] = useState(false);
  return (
    <div className="orv-oexp__action-edit" data-row="action">
      <div className="orv-oexp__editrow">
        <input aria-label="apiName" placeholder="apiName" value={row.apiName} onChange={(e) => onChange({ ...row, apiName: e.target.value })} />
        <input aria-label="display" placeholder="display" value={row.display} onChange={(e) => onChange({ ...row, display: e.target.value })} />
        <input aria-label="summary" placeholder="summary" value={row.summary} onChange={(e) => onChange({ ...row, summary: e.target.value })} />
        <button type="button" aria-expanded={open} onClick={() => setOpen((o) => !o)}>
          {t(open ? "graph.oexp.editor.definitionClose" : "graph.oexp.editor.definition")}
        </button>
        <button type="button" onClick={onRemove}>
          {t("graph.oexp.editor.remove")}
        </button>
      </div>
      {open ? (
        <div className="orv-oexp__definition">
          <Parameters rows={row.parameters} onChange={(parameters) => onChange({ ...row, parameters })} />
          <Operations rows={row.operations} onChange={(operations) => onChange({ ...row, operations })} />
          <Effects rows={row.effects} onChange={(effects) => onChange({ ...row, effects })} />
        </div>
      ) : null}
    </div>
  );
}

export function ActionRows({ rows, onChange }: { rows: ActionRow[]; onChange: Change<ActionRow> }) {
  const { t } = useI18n();
  return (
    <section className="orv-oexp__rows">
      <h4>{t("graph.oexp.editor.actions")}</h4>
      {rows.map((a) => (
        <Action
          key={a.key}
          row={a}
          onChange={(next) => onChange(rows.map((r) => (r.key === a.key ? next : r)))}
          onRemove={() => onChange(dropRow(rows, a.key))}
        />
      ))}
      <button type="button" onClick={() => onChange([...rows, newActionRow()])}>
        {t("graph.oexp.editor.addAction")}
      </button>
    </section>
  );
}
