"use client";
// The graph view's header: mode and view switches, the status pill, the console toggle of
// developer mode, the ontology profile, the run controls, clearing and closing.
import { useI18n } from "@/lib/i18n";
import type { GraphMode, GraphStatus } from "@/lib/graph";
import { providerInfo, type AiProfile } from "@/lib/settings";

import type { GraphViewProps } from "./GraphView";

export interface GraphHeaderProps extends GraphViewProps {
  mode: GraphMode;
  setMode(m: GraphMode): void;
  view: "graph" | "explorer";
  setView(v: "graph" | "explorer"): void;
  opening: boolean;
  status: GraphStatus | undefined;
  hasTypes: boolean;
  consoleOpen: boolean;
  toggleConsole(): void;
  clearing: boolean;
  onClear(): void;
}

function statusKey(opening: boolean, status: GraphStatus | undefined): string {
  if (opening) return "graph.status.opening";
  if (status) return status.connected ? "graph.status.connected" : "graph.status.disconnected";
  return "graph.status.idle";
}

const profileLabel = (p: AiProfile) => `${p.name.trim() || "이름 없음"}${p.provider ? ` — ${providerInfo(p.provider).label}` : ""}`;

function Switch<T extends string>({ value, options, onChange }: { value: T; options: [T, string][]; onChange(v: T): void }) {
  return (
    <div className="orv-graph__switch" role="group">
      {options.map(([v, label]) => (
        <button key={v} type="button" aria-pressed={value === v} onClick={() => onChange(v)}>
          {label}
        </button>
      ))}
    </div>
  );
}

export function GraphHeader(p: GraphHeaderProps) {
  const { t } = useI18n();
  const connected = p.status?.connected === true;
  const { schema, ontology } = p;
  const schemaRunning = schema.phase === "running";
  const instanceRunning = ontology.phase === "running";
  const busy = schemaRunning || instanceRunning;
  const pill = ["orv-graph__status", connected ? "orv-graph__status--on" : "", busy ? "orv-graph__status--busy" : ""].filter(Boolean).join(" ");
  const profiles = p.aiProfiles ?? [];
  return (
    <header className="orv-graph__header">
      <Switch
        value={p.mode}
        options={[
          ["schema", "스키마"],
          ["instance", "인스턴스"],
        ]}
        onChange={p.setMode}
      />
      {p.mode === "schema" ? (
        <Switch
          value={p.view}
          options={[
            ["graph", "그래프"],
            ["explorer", "탐색기"],
          ]}
          onChange={p.setView}
        />
      ) : null}
      <span className={pill} title={p.status?.error ?? p.status?.path ?? undefined}>
        {t(statusKey(p.opening, p.status))}
      </span>
      {p.devMode ? (
        <button
          type="button"
          className="orv-graph__cypher-toggle"
          aria-expanded={p.consoleOpen}
          aria-controls="orv-graph-cypher-console"
          title="LadybugDB에 Cypher 쿼리를 직접 실행합니다"
          onClick={p.toggleConsole}
        >
          Cypher
        </button>
      ) : null}
      {profiles.length > 0 && p.onSelectOntologyProfile ? (
        <select value={p.ontologyProfileId ?? ""} disabled={busy} onChange={(e) => p.onSelectOntologyProfile?.(e.target.value || null)}>
          <option value="">채팅과 동일</option>
          {profiles.map((pr) => (
            <option key={pr.id} value={pr.id}>
              {profileLabel(pr)}
            </option>
          ))}
        </select>
      ) : null}
      <span className="orv-graph__spacer" />
      {p.mode === "schema" && p.view === "graph" ? (
        schemaRunning ? (
          <>
            <button type="button" disabled={!connected} onClick={p.onPauseSchema}>{`일시정지 (${schema.done}/${schema.total})`}</button>
            <button type="button" disabled={!connected} onClick={p.onStopSchema}>
              중단
            </button>
          </>
        ) : schema.phase === "paused" ? (
          <>
            <button type="button" disabled={!connected || !p.onAnalyzeSchema} onClick={p.onAnalyzeSchema}>{`분석 재개 (${schema.done}/${schema.total})`}</button>
            <button type="button" disabled={!connected} onClick={p.onStopSchema}>
              중단
            </button>
          </>
        ) : (
          <>
            <button type="button" disabled={!connected || !p.onAnalyzeSchema} onClick={p.onAnalyzeSchema}>
              스키마 분석
            </button>
            {p.hasTypes ? (
              <button type="button" disabled={!connected || !p.onRebuildSchema} onClick={p.onRebuildSchema}>
                재구축
              </button>
            ) : null}
          </>
        )
      ) : null}
      {p.mode === "instance" ? (
        instanceRunning ? (
          <button type="button" disabled={!connected} onClick={p.onCancelOntology}>{`중단 (${ontology.done}/${ontology.total})`}</button>
        ) : (
          <button type="button" disabled={!connected || !p.onAnalyzeOntology} onClick={p.onAnalyzeOntology}>
            인덱싱
          </button>
        )
      ) : null}
      <button type="button" className="orv-graph__clear" disabled={!connected || p.clearing || busy} onClick={p.onClear}>
        {p.clearing ? "삭제 중…" : "전체 삭제"}
      </button>
      <button type="button" className="orv-graph__close" onClick={p.onClose}>
        닫기
      </button>
    </header>
  );
}
