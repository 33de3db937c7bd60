"use client";
// The ontology explorer: the toolbar (schema run, local index rebuild, counts, violations), the
// type list with its filter and "add", and the chosen type's view with its instances and action
// forms, or the type editor in its place.
import { useEffect, useState } from "react";

import { errorText } from "@/lib/client";
import {
  chooseType,
  emptyObjectType,
  filterTypes,
  percentDone,
  rowKey,
  typeTitle,
  useDeleteObjectType,
  useOntologySchema,
  useOntologyViolations,
  useRebuildLocalIndex,
  type ObjectType,
  type SchemaRunState,
} from "@/lib/graph";
import { useI18n } from "@/lib/i18n";

import { ActionForms } from "./ActionForms";
import { InstancesTable } from "./InstancesTable";
import { TypeDefinition } from "./TypeDefinition";
import { TypeEditor } from "./TypeEditor";

/** A model's refinement of a type, given the names of all types; null when it gave nothing usable. */
export type AnalyzeType = (type: ObjectType, typeNames: string[]) => Promise<ObjectType | null>;

export interface OntologyExplorerProps {
  root: string;
  connected: boolean;
  schema: SchemaRunState;
  onAnalyzeSchema?: () => void;
  onCancelSchema(): void;
  /** Offered only when a language model can be called. */
  onAnalyzeType?: AnalyzeType;
}

function Toolbar({ root, schema, onAnalyzeSchema, onCancelSchema }: Omit<OntologyExplorerProps, "connected">) {
  const { t } = useI18n();
  const rebuild = useRebuildLocalIndex();
  const violations = useOntologyViolations(root).data ?? [];
  const running = schema.phase === "running";
  const report = rebuild.data;
  return (
    <div className="orv-oexp__toolbar">
      {running ? (
        <button type="button" onClick={onCancelSchema}>
          {t("graph.oexp.stopAnalysis", { done: schema.done, total: schema.total })}
        </button>
      ) : (
        <button type="button" disabled={!onAnalyzeSchema} title={t("graph.oexp.analyzeTip")} onClick={onAnalyzeSchema}>
          {t("graph.schema.analyze")}
        </button>
      )}
      <button type="button" disabled={rebuild.isPending} title={t("graph.oexp.rebuildTip")} onClick={() => rebuild.mutate(root)}>
        {t("graph.oexp.rebuild")}
      </button>
      {report ? (
        <span className="orv-oexp__result">
          {t("graph.oexp.rebuilt", {
            indexed: report.embeddings.indexed,
            provider: report.embeddings.provider,
            relations: report.reasoning.inferredRelations,
            violations: report.reasoning.violations,
          })}
          {report.reasoning.truncated ? ` · ${t("graph.oexp.truncated")}` : ""}
        </span>
      ) : rebuild.error ? (
        <span className="orv-oexp__error">{errorText(rebuild.error)}</span>
      ) : null}
      {schema.phase !== "idle" ? (
        <span className="orv-oexp__counts">
          {t("graph.schema.counts", { objectTypes: schema.objectTypes, properties: schema.properties, links: schema.links, actions: schema.actions })}
          {schema.failed > 0 ? ` · ${t("graph.oexp.failed", { failed: schema.failed })}` : ""}
          {running && schema.currentDoc ? ` · ${schema.currentDoc}` : ""}
        </span>
      ) : null}
      {schema.errorMsg ? <span className="orv-oexp__error">{schema.errorMsg}</span> : null}
      {violations.length > 0 ? (
        <span className="orv-oexp__violations" title={violations.map((v) => v.message).join("\n")}>{t("graph.oexp.violations", { count: violations.length })}</span>
      ) : null}
      {schema.phase !== "idle" ? (
        <div className="orv-oexp__bar">
          <div style={{ width: `${percentDone(schema.done, schema.total, schema.phase)}%` }} />
        </div>
      ) : null}
    </div>
  );
}

interface TypeViewProps {
  root: string;
  type: ObjectType;
  typeNames: string[];
  onAnalyzeType?: AnalyzeType;
  onEdit(type: ObjectType): void;
  onDeleted(): void;
}

function TypeView({ root, type, typeNames, onAnalyzeType, onEdit, onDeleted }: TypeViewProps) {
  const { t } = useI18n();
  const remove = useDeleteObjectType();
  const [busy, setBusy] = useState(false);
  const [aiError, setAiError] = useState("");
  const name = type.display || type.apiName;
  const analyze = async (fn: AnalyzeType) => {
    setBusy(true);
    setAiError("");
    try {
      const refined = await fn(type, typeNames);
      if (refined) onEdit(refined);
      else setAiError(t("graph.oexp.refineEmpty"));
    } catch (error) {
      setAiError(errorText(error));
    } finally {
      setBusy(false);
    }
  };
  return (
    <div className="orv-oexp__type">
      <div className="orv-oexp__typehead">
        <h3>{typeTitle(type)}</h3>
        {onAnalyzeType ? (
          <button type="button" disabled={busy} onClick={() => void analyze(onAnalyzeType)}>
            {t(busy ? "graph.oexp.refining" : "graph.oexp.refine")}
          </button>
        ) : null}
        <button type="button" onClick={() => onEdit(type)}>
          {t("graph.oexp.edit")}
        </button>
        <button
          type="button"
          disabled={remove.isPending}
          onClick={() => {
            if (!window.confirm(t("graph.oexp.deleteAsk", { name }))) return;
            remove.mutate({ root, apiName: type.apiName }, { onSuccess: onDeleted });
          }}
        >
          {t("common.delete")}
        </button>
      </div>
      {aiError ? <p className="orv-oexp__error">{aiError}</p> : null}
      {remove.error ? <p className="orv-oexp__error">{errorText(remove.error)}</p> : null}
      <TypeDefinition root={root} type={type} />
      <InstancesTable root={root} type={type} />
      <ActionForms root={root} type={type} />
    </div>
  );
}

export function OntologyExplorer(props: OntologyExplorerProps) {
  const { root, connected } = props;
  const types = useOntologySchema(root, connected).data?.objectTypes ?? [];
  const [filter, setFilter] = useState("");
  const { t } = useI18n();
  const [selected, setSelected] = useState<string | null>(null);
  const [editor, setEditor] = useState<{ initial: ObjectType; isNew: boolean; key: string } | null>(null);
  const chosen = editor ? selected : chooseType(types, selected);
  // the first type stands in when nothing valid is chosen and no editor is open
  useEffect(() => {
    if (chosen !== selected) setSelected(chosen);
  }, [chosen, selected]);
  if (!connected) return <div className="orv-oexp orv-oexp--off">{t("graph.oexp.offline")}</div>;
  const shown = filterTypes(types, filter);
  const type = types.find((t) => t.apiName === chosen) ?? null;
  return (
    <div className="orv-oexp">
      <Toolbar root={root} schema={props.schema} onAnalyzeSchema={props.onAnalyzeSchema} onCancelSchema={props.onCancelSchema} />
      <div className="orv-oexp__panes">
        <aside className="orv-oexp__list">
          <input type="search" value={filter} placeholder={t("graph.oexp.filter")} onChange={(e) => setFilter(e.target.value)} />
          <button type="button" className="orv-oexp__add" onClick={() => setEditor({ initial: emptyObjectType(), isNew: true, key: rowKey() })}>
            {t("graph.oexp.addType")}
          </button>
          {shown.length === 0 ? <p className="orv-oexp__none">{t(types.length === 0 ? "graph.oexp.noTypes" : "graph.oexp.noMatch")}</p> : null}
          <ul>
            {shown.map((t) => (
              <li key={t.apiName}>
                <button type="button" aria-pressed={t.apiName === chosen} onClick={() => setSelected(t.apiName)}>
                  <span aria-hidden="true">{t.icon || "▢"}</span> {t.display || t.apiName} <small>{t.properties.length}</small>
                </button>
              </li>
            ))}
          </ul>
        </aside>
        {editor ? (
          <TypeEditor
            key={editor.key}
            root={root}
            initial={editor.initial}
            isNew={editor.isNew}
            types={types}
            onCancel={() => setEditor(null)}
            onSaved={(apiName) => {
              setEditor(null);
              setSelected(apiName);
            }}
          />
        ) : type ? (
          <TypeView
            key={type.apiName}
            root={root}
            type={type}
            typeNames={types.map((x) => x.apiName)}
            onAnalyzeType={props.onAnalyzeType}
            onEdit={(initial) => setEditor({ initial, isNew: false, key: rowKey() })}
            onDeleted={() => setSelected(null)}
          />
        ) : null}
      </div>
    </div>
  );
}
