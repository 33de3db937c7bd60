"use client";
// The graph view's header: mode and view switches, the status pill, the console toggle of
// developer mode, the ontology profile, the run controls, clearing and closing.
import { useI18n, type TFunction } from "@/lib/i18n";
import type { GraphMode, GraphStatus } from "@/lib/graph";
import { profileName, providerInfo, type AiProfile } from "@/lib/settings";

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

const profileLabel = (p: AiProfile, t: TFunction) =>
  `${p.name.trim() ? profileName(p.name, t) : t("graph.view.profile.noName")}${p.provider ? ` — ${providerInfo(p.provider).label}` : ""}`;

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
          ["schema", t("graph.view.mode.schema")],
          ["instance", t("graph.view.mode.instance")],
        ]}
        onChange={p.setMode}
      />
      {p.mode === "schema" ? (
        <Switch
          value={p.view}
          options={[
            ["graph", t("graph.view.view.graph")],
            ["explorer", t("graph.view.view.explorer")],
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
          title={t("graph.view.cypherTip")}
          onClick={p.toggleConsole}
        >
          Cypher
        </button>
      ) : null}
      {profiles.length > 0 && p.onSelectOntologyProfile ? (
        <select value={p.ontologyProfileId ?? ""} disabled={busy} onChange={(e) => p.onSelectOntologyProfile?.(e.target.value || null)}>
          <option value="">{t("graph.view.profile.sameAsChat")}</option>
          {profiles.map((pr) => (
            <option key={pr.id} value={pr.id}>
              {profileLabel(pr, t)}
            </option>
          ))}
        </select>
      ) : null}
      <span className="orv-graph__spacer" />
      {p.mode === "schema" && p.view === "graph" ? (
        schemaRunning ? (
          <>
            <button type="button" disabled={!connected} onClick={p.onPauseSchema}>{t("graph.view.pause", { done: schema.done, total: schema.total })}</button>
            <button type="button" disabled={!connected} onClick={p.onStopSchema}>
              {t("graph.view.stop")}
            </button>
          </>
        ) : schema.phase === "paused" ? (
          <>
            <button type="button" disabled={!connected || !p.onAnalyzeSchema} onClick={p.onAnalyzeSchema}>{t("graph.view.resume", { done: schema.done, total: schema.total })}</button>
            <button type="button" disabled={!connected} onClick={p.onStopSchema}>
              {t("graph.view.stop")}
            </button>
          </>
        ) : (
          <>
            <button type="button" disabled={!connected || !p.onAnalyzeSchema} onClick={p.onAnalyzeSchema}>
              {t("graph.schema.analyze")}
            </button>
            {p.hasTypes ? (
              <button type="button" disabled={!connected || !p.onRebuildSchema} onClick={p.onRebuildSchema}>
                {t("graph.view.rebuild")}
              </button>
            ) : null}
          </>
        )
      ) : null}
      {p.mode === "instance" ? (
        instanceRunning ? (
          <button type="button" disabled={!connected} onClick={p.onCancelOntology}>{t("graph.view.stopIndexing", { done: ontology.done, total: ontology.total })}</button>
        ) : (
          <button type="button" disabled={!connected || !p.onAnalyzeOntology} onClick={p.onAnalyzeOntology}>
            {t("graph.view.index")}
          </button>
        )
      ) : null}
      <button type="button" className="orv-graph__clear" disabled={!connected || p.clearing || busy} onClick={p.onClear}>
        {p.clearing ? t("graph.view.clearing") : t("graph.view.clear")}
      </button>
      <button type="button" className="orv-graph__close" onClick={p.onClose}>
        {t("common.close")}
      </button>
    </header>
  );
}
