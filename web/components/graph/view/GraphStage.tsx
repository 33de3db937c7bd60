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

const EMPTY = {
  instance: {
    running: "인덱싱 중",
    runningHint: "워크스페이스 문서에서 개체 · 활동 · 관계를 추출하고 있어요.",
    title: "아직 추출된 엔티티가 없어요",
    code: "인덱싱",
    hint: "을 실행하면 워크스페이스 문서에서 개체 · 활동 · 관계를 추출해 인스턴스 그래프로 그립니다.",
    start: "인덱싱 시작",
  },
  schema: {
    running: "스키마 분석 중",
    runningHint: "워크스페이스 문서에서 오브젝트 타입 · 속성 · 링크 · 액션을 추출하고 있어요.",
    title: "아직 분석된 오브젝트 타입이 없어요",
    code: "스키마 분석",
    hint: "을 실행하면 워크스페이스 문서에서 오브젝트 타입 · 속성 · 링크 · 액션을 추출해 그래프로 그립니다.",
    start: "스키마 분석 시작",
  },
} as const;

function Legend({ graph }: { graph: ViewGraph }) {
  const items =
    graph.mode === "instance"
      ? (() => {
          const activities = graph.nodes.filter((n) => n.entity?.kind === "activity").length;
          return [`객체 ${graph.nodes.length - activities}`, `활동 ${activities}`, `관계 ${graph.links.length}`, "노드 크기 = 연결 수"];
        })()
      : [`타입 ${graph.nodes.length}`, `링크 ${graph.links.length}`, "노드 크기 = 속성 수 · 확대하면 라벨"];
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
        <p>{p.statusError ?? "온톨로지 그래프는 데스크톱 앱에서만 사용할 수 있습니다."}</p>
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
            {e.running}
            {mode === "instance" && p.run.total > 0 ? ` · ${p.run.done}/${p.run.total}` : ""}
          </strong>
          <p>{e.runningHint}</p>
        </div>
      );
    }
    return (
      <div className="orv-graph__empty">
        <strong>{e.title}</strong>
        <p>
          <code>{e.code}</code>
          {e.hint}
        </p>
        <button type="button" disabled={!p.onStart} onClick={p.onStart}>
          {e.start}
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
          placeholder={mode === "instance" ? "엔티티 검색…" : "타입 검색…"}
          onChange={(e) => p.setSearch(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === "Enter" && hits[0]) pick(hits[0].id);
          }}
        />
        {p.search.trim() !== "" ? (
          <ul className="orv-graph__hits">
            {hits.length === 0 ? <li className="orv-graph__nohit">{mode === "instance" ? "일치하는 엔티티가 없습니다." : "일치하는 타입이 없습니다."}</li> : null}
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
          확대
        </button>
        <button type="button" onClick={() => controls.current?.zoomBy(1 / 1.4)}>
          축소
        </button>
        <button type="button" onClick={() => controls.current?.fit()}>
          전체 맞춤
        </button>
      </div>
      <Legend graph={graph} />
    </div>
  );
}
