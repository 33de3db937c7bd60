"use client";
// A type's actions as forms: an action without parameters runs at its first click with {}; one
// with parameters opens a form (reference selects, checkboxes, number and text fields, "*" for
// required ones). The row shows the run's error or its counts and effects.
import { useState } from "react";

import { errorText } from "@/lib/client";
import {
  actionArguments,
  objectRow,
  referenceTarget,
  resultCounts,
  useInvokeObjectAction,
  useOntologyObjects,
  useOntologySchema,
  type ActionParameter,
  type FieldValue,
  type ObjectAction,
  type ObjectActionResult,
  type ObjectType,
} from "@/lib/graph";
import { useI18n } from "@/lib/i18n";

function ReferenceField({
  root,
  parameter,
  value,
  onChange,
}: {
  root: string;
  parameter: ActionParameter;
  value: string;
  onChange(v: string): void;
}) {
  const { t } = useI18n();
  const types = useOntologySchema(root).data?.objectTypes ?? [];
  const objects = useOntologyObjects(root, parameter.objectType ?? "", parameter.objectType != null);
  const target = referenceTarget(parameter, types) || t("graph.oexp.invoke.target");
  return (
    <select name={parameter.name} value={value} onChange={(e) => onChange(e.target.value)}>
      <option value="">{t("graph.oexp.invoke.choose", { target })}</option>
      {(objects.data ?? []).map(objectRow).map((o) => (
        <option key={o.id} value={o.id}>{`${o.title} (${o.id})`}</option>
      ))}
    </select>
  );
}

function Field({
  root,
  parameter: p,
  value,
  onChange,
}: {
  root: string;
  parameter: ActionParameter;
  value: FieldValue | undefined;
  onChange(v: FieldValue): void;
}) {
  const text = typeof value === "string" ? value : "";
  const label = p.display || p.name;
  const mark = p.required ? <span className="orv-oexp__req"> *</span> : null;
  if (p.type === "boolean")
    return (
      <label className="orv-oexp__field">
        {label}
        {mark}
        <input type="checkbox" name={p.name} checked={value === true} onChange={(e) => onChange(e.target.checked)} />
        {p.description || "true"}
      </label>
    );
  // A number field takes any text, so that what was typed is kept and sent; the action refuses
  // what is not a number with its own message.
  const numeric = p.type === "integer" || p.type === "double";
  return (
    <label className="orv-oexp__field">
      {label}
      {mark}
      {p.type === "objectReference" ? (
        <ReferenceField root={root} parameter={p} value={text} onChange={onChange} />
      ) : (
        <input
          name={p.name}
          inputMode={numeric ? "decimal" : undefined}
          placeholder={p.description ?? ""}
          value={text}
          onChange={(e) => onChange(e.target.value)}
        />
      )}
    </label>
  );
}

function resultLine(t: ReturnType<typeof useI18n>["t"], r: ObjectActionResult): string {
  const line = t("graph.oexp.invoke.result", { ...resultCounts(r) });
  return r.effects.length > 0 ? `${line} · ${r.effects.join(", ")}` : line;
}

function ActionRun({ root, type, action }: { root: string; type: ObjectType; action: ObjectAction }) {
  const { t } = useI18n();
  const invoke = useInvokeObjectAction();
  const [open, setOpen] = useState(false);
  const [values, setValues] = useState<Record<string, FieldValue>>({});
  const parameters = action.parameters ?? [];
  const run = (args: Record<string, unknown>) => invoke.mutate({ root, objectType: type.apiName, action: action.apiName, args });
  const result = invoke.data;
  return (
    <li className="orv-oexp__invoke" data-action={action.apiName}>
      <div className="orv-oexp__invokehead">
        <strong>{`${action.apiName} — ${action.display ?? ""}`}</strong>
        <button type="button" disabled={invoke.isPending} onClick={() => (parameters.length === 0 ? run({}) : setOpen((o) => !o))}>
          {t(open ? "graph.oexp.invoke.fold" : "graph.oexp.invoke.run")}
        </button>
      </div>
      {action.summary ? <p className="orv-oexp__summary">{action.summary}</p> : null}
      {open ? (
        <form
          className="orv-oexp__form"
          onSubmit={(e) => {
            e.preventDefault();
            run(actionArguments(parameters, values));
          }}
        >
          {parameters.map((p) => (
            <Field key={p.name} root={root} parameter={p} value={values[p.name]} onChange={(v) => setValues((s) => ({ ...s, [p.name]: v }))} />
          ))}
          <button type="submit" disabled={invoke.isPending}>
            {t("graph.oexp.invoke.run")}
          </button>
        </form>
      ) : null}
      {invoke.error ? (
        <p className="orv-oexp__error">{errorText(invoke.error)}</p>
      ) : result && !result.ok ? (
        <p className="orv-oexp__error">{result.error ?? ""}</p>
      ) : result ? (
        <p className="orv-oexp__result">{resultLine(t, result)}</p>
      ) : null}
    </li>
  );
}

export function ActionForms({ root, type }: { root: string; type: ObjectType }) {
  const { t } = useI18n();
  if (type.actions.length === 0) return null;
  return (
    <section className="orv-oexp__actions">
      <h4>{t("graph.oexp.invoke.title")}</h4>
      <ul>
        {type.actions.map((a) => (
          <ActionRun key={a.apiName} root={root} type={type} action={a} />
        ))}
      </ul>
    </section>
  );
}
