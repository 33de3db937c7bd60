"use client";
// The detail panel of the canvas's selection: a type's definition, or an entity's kind, types,
// relations (50) and sources (12).
import { DETAIL_RELATIONS, entityRelations, entitySources, kindLabel, type ViewGraph } from "@/lib/graph";

import { TypeDefinition } from "../explorer/TypeDefinition";

export function GraphDetail({ root, graph, selected }: { root: string; graph: ViewGraph; selected: string | null }) {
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
      <span className="orv-graph__chip">{kindLabel(e)}</span>
      <h3>{node.name || node.id}</h3>
      {e?.type ? <p>{`유형 · ${e.type}`}</p> : null}
      {e && e.inferredTypes.length > 0 ? <p>{`추론 타입 · ${e.inferredTypes.join(", ")}`}</p> : null}
      {relations.length > 0 ? (
        <section className="orv-graph__relations">
          <h4>{`관계 ${relations.length}`}</h4>
          <ul>
            {relations.slice(0, DETAIL_RELATIONS).map((r, i) => (
              <li key={i} title={r.inferred ? r.rule : undefined}>
                {r.outgoing ? "→" : "←"} {r.predicate}
                {r.inferred ? " · inferred" : ""} {r.other}
              </li>
            ))}
          </ul>
        </section>
      ) : null}
      {sources.length > 0 ? (
        <section>
          <h4>{`출처 ${sources.length}`}</h4>
          <ul>
            {sources.map((s) => (
              <li key={`${s.kind}:${s.ref}`} title={s.ref}>
                {s.title || s.ref}
              </li>
            ))}
          </ul>
        </section>
      ) : null}
      {nothing ? <p>추가 정보가 없어요.</p> : null}
    </aside>
  );
}
