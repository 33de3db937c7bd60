"use client";
// The detail panel of the canvas's selection: a type's definition, or an entity's kind, types,
// relations (50) and sources (12).
import { DETAIL_RELATIONS, entityRelations, entitySources, kindLabel, type ViewGraph } from "@/lib/graph";
import { useI18n } from "@/lib/i18n";

import { TypeDefinition } from "../explorer/TypeDefinition";

export function GraphDetail({ root, graph, selected }: { root: string; graph: ViewGraph; selected: string | null }) {
  const { t } = useI18n();
  const node = selected == null ? undefined : graph.nodes.find((n) => n.id === selected);
  if (!node) return null;
  if (node.objectType) {
    return (
      <aside className="orv-graph__detail">
        <h3>{node.icon ? `${node.icon} ${node.name}` : node.name}</h3>
        <TypeDefinition root={root} type={node.objectType} />
      </aside>
    );
  }
  const e = node.entity;
  const relations = entityRelations(graph, node.id);
  const sources = e ? entitySources(e) : [];
  const nothing = !e?.type && (e?.inferredTypes.length ?? 0) === 0 && relations.length === 0 && sources.length === 0;
  return (
    <aside className="orv-graph__detail">
      <span className="orv-graph__chip">{kindLabel(e, t)}</span>
      <h3>{node.name || node.id}</h3>
      {e?.type ? <p>{t("graph.view.detail.type", { type: e.type })}</p> : null}
      {e && e.inferredTypes.length > 0 ? <p>{t("graph.view.detail.inferredTypes", { types: e.inferredTypes.join(", ") })}</p> : null}
      {relations.length > 0 ? (
        <section className="orv-graph__relations">
          <h4>{t("graph.view.legend.relations", { count: relations.length })}</h4>
          <ul>
            {relations.slice(0, DETAIL_RELATIONS).map((r, i) => (
              <li key={i} title={r.inferred ? r.rule : undefined}>
                {r.outgoing ? "→" : "←"} {r.predicate}
                {r.inferred ? t("graph.view.detail.inferred") : ""} {r.other}
              </li>
            ))}
          </ul>
        </section>
      ) : null}
      {sources.length > 0 ? (
        <section>
          <h4>{t("graph.view.detail.sources", { count: sources.length })}</h4>
          <ul>
            {sources.map((s) => (
              <li key={`${s.kind}:${s.ref}`} title={s.ref}>
                {s.title || s.ref}
              </li>
            ))}
          </ul>
        </section>
      ) : null}
      {nothing ? <p>{t("graph.view.detail.nothing")}</p> : null}
    </aside>
  );
}
