"use client";
// The canvas area: the texts of a closed database, of loading and of an empty ontology, else the
// canvas with its search box, zoom buttons and legend.
import { useRef, type Dispatch, type SetStateAction } from "react";

import { useI18n } from "@/lib/i18n";
import { searchGlyph, searchNodes, type GraphMode, type ViewGraph } from "@/lib/graph";

import { GraphCanvas, type CanvasControls } from "./GraphCanvas";

export interface StageRun {
  running: boolean;
  done: number;
  total: number;
}

export interface GraphStageProps {
  mode: GraphMode;
  connected: boolean;
  opening: boolean;
  statusError: string | null;
  loading: boolean;
  graph: ViewGraph;
  run: StageRun;
  onStart?: () => void;
  selected: string | null;
  onSelect(id: string | null): void;
  search: string;
  setSearch: Dispatch<SetStateAction<string>>;
}

// The dictionary keys of the empty canvas's texts, by mode.
const EMPTY = {
  instance: {
    running: "graph.view.instance.running",
    runningHint: "graph.view.instance.runningHint",
    title: "graph.empty",
    code: "graph.view.index",
    hint: "graph.view.instance.emptyHint",
    start: "graph.view.instance.start",
  },
  schema: {
    running: "graph.view.schema.running",
    runningHint: "graph.view.schema.runningHint",
    title: "graph.view.schema.empty",
    code: "graph.schema.analyze",
    hint: "graph.view.schema.emptyHint",
    start: "graph.view.schema.start",
  },
} as const;

function Legend({ graph }: { graph: ViewGraph }) {
  const { t } = useI18n();
  const items =
    graph.mode === "instance"
      ? (() => {
          const activities = graph.nodes.filter((n) => n.entity?.kind === "activity").length;
          return [
            t("graph.view.legend.objects", { count: graph.nodes.length - activities }),
            t("graph.view.legend.activities", { count: activities }),
            t("graph.view.legend.relations", { count: graph.links.length }),
            t("graph.view.legend.byConnections"),
          ];
        })()
      : [t("graph.view.legend.types", { count: graph.nodes.length }), t("graph.view.legend.links", { count: graph.links.length }), t("graph.view.legend.byProperties")];
  return (
    <div className="orv-graph__legend">
      {items.map((text) => (
        <span key={text}>{text}</span>
      ))}
    </div>
  );
}

export function GraphStage(p: GraphStageProps) {
  const { t } = useI18n();
  const controls = useRef<CanvasControls | null>(null);
  const { mode, graph } = p;
  if (!p.connected) {
    return (
      <div className="orv-graph__empty">
        <strong>{t(p.opening ? "graph.status.opening" : "graph.status.disconnected")}</strong>
        <p>{p.statusError ?? t("graph.view.desktopOnly")}</p>
      </div>
    );
  }
  if (p.loading) {
    return (
      <div className="orv-graph__empty" role="status">
        <span className="orv-graph__spinner" aria-hidden="true" />
        {t("graph.loading")}
      </div>
    );
  }
  if (graph.nodes.length === 0) {
    const e = EMPTY[mode];
    if (p.run.running) {
      return (
        <div className="orv-graph__empty">
          <strong>
            {t(e.running)}
            {mode === "instance" && p.run.total > 0 ? ` · ${p.run.done}/${p.run.total}` : ""}
          </strong>
          <p>{t(e.runningHint)}</p>
        </div>
      );
    }
    return (
      <div className="orv-graph__empty">
        <strong>{t(e.title)}</strong>
        <p>
          <code>{t(e.code)}</code>
          {t(e.hint)}
        </p>
        <button type="button" disabled={!p.onStart} onClick={p.onStart}>
          {t(e.start)}
        </button>
      </div>
    );
  }
  const hits = searchNodes(graph.nodes, p.search);
  const pick = (id: string) => {
    p.onSelect(id);
    p.setSearch("");
    controls.current?.centreOn(id);
  };
  return (
    <div className="orv-graph__stage">
      <GraphCanvas graph={graph} selected={p.selected} onSelect={(id) => p.onSelect(id != null && id === p.selected ? null : id)} controls={controls} />
      <div className="orv-graph__search">
        <input
          type="search"
          value={p.search}
          placeholder={t(mode === "instance" ? "graph.view.search.instance" : "graph.view.search.schema")}
          onChange={(e) => p.setSearch(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === "Enter" && hits[0]) pick(hits[0].id);
          }}
        />
        {p.search.trim() !== "" ? (
          <ul className="orv-graph__hits">
            {hits.length === 0 ? <li className="orv-graph__nohit">{t(mode === "instance" ? "graph.view.search.noEntity" : "graph.oexp.noMatch")}</li> : null}
            {hits.map((n) => (
              <li key={n.id}>
                <button type="button" onClick={() => pick(n.id)}>
                  <span aria-hidden="true">{searchGlyph(n, mode)}</span> {n.name || n.id} <small>{mode === "instance" ? n.degree : n.propCount}</small>
                </button>
              </li>
            ))}
          </ul>
        ) : null}
      </div>
      <div className="orv-graph__zoom">
        <button type="button" onClick={() => controls.current?.zoomBy(1.4)}>
          {t("graph.view.zoomIn")}
        </button>
        <button type="button" onClick={() => controls.current?.zoomBy(1 / 1.4)}>
          {t("graph.view.zoomOut")}
        </button>
        <button type="button" onClick={() => controls.current?.fit()}>
          {t("graph.view.fit")}
        </button>
      </div>
      <Legend graph={graph} />
    </div>
  );
}
