"use client";
// The type editor's property rows (name, display, type, required, the primary-key radio) and
// link rows (name, target type, cardinality, role axioms and the five flags).
import {
  CARDINALITIES,
  LINK_FLAGS,
  PROPERTY_TYPES,
  dropRow,
  newLinkRow,
  newPropertyRow,
  patchRow,
  targetChoices,
  type Cardinality,
  type LinkRow,
  type PropertyRow,
  type PropertyType,
} from "@/lib/graph";
import { useI18n } from "@/lib/i18n";

export function PropertyRows(props: {
  rows: PropertyRow[];
  primaryKeyRow: string;
  onChange(rows: PropertyRow[]): void;
  onPrimaryKey(key: string): void;
}) {
  const { t } = useI18n();
  const { rows, onChange } = props;
  return (
    <section className="orv-oexp__rows">
      <h4>{t("graph.oexp.editor.properties")}</h4>
      {rows.map((r) => (
        <div key={r.key} className="orv-oexp__editrow" data-row="property">
          <input
            aria-label="apiName"
            placeholder="apiName"
            value={r.apiName}
            onChange={(e) => onChange(patchRow(rows, r.key, { apiName: e.target.value }))}
          />
          <input
            aria-label="display"
            placeholder="display"
            value={r.display}
            onChange={(e) => onChange(patchRow(rows, r.key, { display: e.target.value }))}
          />
          <select aria-label="type" value={r.type} onChange={(e) => onChange(patchRow(rows, r.key, { type: e.target.value as PropertyType }))}>
            {PROPERTY_TYPES.map((p) => (
              <option key={p} value={p}>
                {p}
              </option>
            ))}
          </select>
          <label>
            <input type="checkbox" checked={r.required} onChange={(e) => onChange(patchRow(rows, r.key, { required: e.target.checked }))} />
            {t("graph.oexp.editor.required")}
          </label>
          <label>
            <input type="radio" name="orv-oexp-pk" checked={props.primaryKeyRow === r.key} onChange={() => props.onPrimaryKey(r.key)} />
            {t("graph.oexp.editor.primaryKey")}
          </label>
          <button type="button" onClick={() => onChange(dropRow(rows, r.key))}>
            {t("graph.oexp.editor.remove")}
          </button>
        </div>
      ))}
      <button type="button" onClick={() => onChange([...rows, newPropertyRow()])}>
        {t("graph.oexp.editor.addProperty")}
      </button>
    </section>
  );
}

const FLAG_KEYS = {
  transitive: "graph.oexp.editor.transitive",
  symmetric: "graph.oexp.editor.symmetric",
  asymmetric: "graph.oexp.editor.asymmetric",
  reflexive: "graph.oexp.editor.reflexive",
  irreflexive: "graph.oexp.editor.irreflexive",
} as const;

export function LinkRows(props: { rows: LinkRow[]; typeNames: string[]; onChange(rows: LinkRow[]): void }) {
  const { t } = useI18n();
  const { rows, onChange } = props;
  const set = (key: string, patch: Partial<LinkRow>) => onChange(patchRow(rows, key, patch));
  return (
    <section className="orv-oexp__rows">
      <h4>{t("graph.oexp.editor.links")}</h4>
      {rows.map((r) => (
        <div key={r.key} className="orv-oexp__editrow" data-row="link">
          <input aria-label="apiName" placeholder="apiName" value={r.apiName} onChange={(e) => set(r.key, { apiName: e.target.value })} />
          <select aria-label={t("graph.oexp.editor.targetType")} value={r.targetType} onChange={(e) => set(r.key, { targetType: e.target.value })}>
            <option value="">—</option>
            {targetChoices(props.typeNames, r.targetType).map((n) => (
              <option key={n} value={n}>
                {n}
              </option>
            ))}
          </select>
          <select aria-label="cardinality" value={r.cardinality} onChange={(e) => set(r.key, { cardinality: e.target.value as Cardinality })}>
            {CARDINALITIES.map((c) => (
              <option key={c} value={c}>
                {c}
              </option>
            ))}
          </select>
          <input
            aria-label={t("graph.oexp.editor.superProperty")}
            placeholder={t("graph.oexp.editor.superProperty")}
            value={r.superProperty}
            onChange={(e) => set(r.key, { superProperty: e.target.value })}
          />
          <input aria-label="inverseOf" placeholder="inverseOf" value={r.inverseOf} onChange={(e) => set(r.key, { inverseOf: e.target.value })} />
          <input
            aria-label={t("graph.oexp.editor.propertyChain")}
            placeholder={t("graph.oexp.editor.propertyChain")}
            value={r.propertyChain}
            onChange={(e) => set(r.key, { propertyChain: e.target.value })}
          />
          {LINK_FLAGS.map((f) => (
            <label key={f}>
              <input type="checkbox" checked={r[f]} onChange={(e) => set(r.key, { [f]: e.target.checked })} />
              {t(FLAG_KEYS[f])}
            </label>
          ))}
          <button type="button" onClick={() => onChange(dropRow(rows, r.key))}>
            {t("graph.oexp.editor.remove")}
          </button>
        </div>
      ))}
      <button type="button" onClick={() => onChange([...rows, newLinkRow()])}>
        {t("graph.oexp.editor.addLink")}
      </button>
    </section>
  );
}
