"use client";
// The editor of one object type: its names, summary and axiom lists, its property, link and
// action rows; saving normalises the form, asks first when the change breaks stored data, then
// writes the type and hands its name back.
import { useState } from "react";

import { errorText } from "@/lib/client";
import { changeLines, planSave, typeForm, useSaveObjectType, type ObjectType, type TypeForm } from "@/lib/graph";
import { useI18n } from "@/lib/i18n";

import { ActionRows } from "./ActionEditor";
import { LinkRows, PropertyRows } from "./EditorRows";

export interface TypeEditorProps {
  root: string;
  initial: ObjectType;
  isNew: boolean;
  /** The stored types: the change is judged against the one of the same name. */
  types: readonly ObjectType[];
  onSaved(apiName: string): void;
  onCancel(): void;
}

const AXIOM_FIELDS = [
  ["superTypes", "subClassOf"],
  ["equivalentTypes", "equivalentTo"],
  ["disjointTypes", "disjointWith"],
] as const;

export function TypeEditor({ root, initial, isNew, types, onSaved, onCancel }: TypeEditorProps) {
  const { t } = useI18n();
  const [form, setForm] = useState<TypeForm>(() => typeForm(initial));
  const save = useSaveObjectType();
  const set = (patch: Partial<TypeForm>) => setForm((f) => ({ ...f, ...patch }));

  const onSave = () => {
    const plan = planSave(form, types);
    if (!plan) return;
    if (plan.breaking.length > 0 && !window.confirm(t("graph.oexp.editor.breaking", { changes: changeLines(plan.breaking) }))) return;
    save.mutate({ root, objectType: plan.type }, { onSuccess: () => onSaved(plan.type.apiName) });
  };

  return (
    <div className="orv-oexp__type orv-oexp__editor">
      <div className="orv-oexp__typehead">
        <h3>{t(isNew ? "graph.oexp.editor.new" : "graph.oexp.editor.edit")}</h3>
        <button type="button" disabled={save.isPending || form.apiName.trim() === ""} onClick={onSave}>
          {t("graph.oexp.editor.save")}
        </button>
        <button type="button" onClick={onCancel}>
          {t("graph.oexp.editor.cancel")}
        </button>
      </div>
      {save.error ? <p className="orv-oexp__error">{errorText(save.error)}</p> : null}
      <div className="orv-oexp__fields">
        <label>
          apiName
          <input name="apiName" value={form.apiName} onChange={(e) => set({ apiName: e.target.value })} />
        </label>
        <label>
          display
          <input name="display" value={form.display} onChange={(e) => set({ display: e.target.value })} />
        </label>
        <label>
          {t("graph.oexp.editor.summary")}
          <input name="summary" value={form.summary} onChange={(e) => set({ summary: e.target.value })} />
        </label>
        {AXIOM_FIELDS.map(([field, label]) => (
          <label key={field}>
            {label}
            <input
              name={label}
              placeholder={t("graph.oexp.editor.listHint")}
              value={form[field]}
              onChange={(e) => set({ [field]: e.target.value })}
            />
          </label>
        ))}
      </div>
      <PropertyRows
        rows={form.properties}
        primaryKeyRow={form.primaryKeyRow}
        onChange={(properties) => set({ properties })}
        onPrimaryKey={(primaryKeyRow) => set({ primaryKeyRow })}
      />
      <LinkRows rows={form.links} typeNames={types.map((x) => x.apiName)} onChange={(links) => set({ links })} />
      <ActionRows rows={form.actions} onChange={(actions) => set({ actions })} />
    </div>
  );
}
