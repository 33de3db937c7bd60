"use client";
// The run's progress panel and the recovery banner of the graph view.
import { percentDone, type GraphStatus, type OntologyRunState, type SchemaRunState } from "@/lib/graph";
import { useI18n } from "@/lib/i18n";

const LOG_LINES = 40;

// The label of a run's phase: graph.view.<kind>.<running|done|error|idle>.
const PHASES = new Set(["running", "done", "error"]);

type Run = { kind: "schema"; state: SchemaRunState } | { kind: "instance"; state: OntologyRunState };

export function RunProgress({ run, devMode }: { run: Run; devMode: boolean }) {
  const { t } = useI18n();
  const s = run.state;
  if (s.phase === "idle") return null;
  const label = t(`graph.view.${run.kind}.${PHASES.has(s.phase) ? s.phase : "idle"}`);
  const counts =
    run.kind === "schema"
      ? `${t("graph.schema.counts", { objectTypes: run.state.objectTypes, properties: run.state.properties, links: run.state.links, actions: run.state.actions })}${run.state.failed > 0 ? ` ${t("graph.counts.failed", { failed: run.state.failed })}` : ""}`
      : t("graph.counts", { objects: run.state.objects, activities: run.state.activities, relations: run.state.relations });
  const model = run.kind === "schema" ? run.state.model : null;
  const bar = ["orv-graph__bar", s.phase === "error" ? "orv-graph__bar--error" : "", s.phase === "done" ? "orv-graph__bar--done" : ""].filter(Boolean).join(" ");
  return (
    <section className="orv-graph__progress" data-run={run.kind} data-phase={s.phase}>
      <div>
        <strong>{`${label} · ${s.done}/${s.total}`}</strong>
        {model ? <span title={run.kind === "schema" ? (run.state.provider ?? undefined) : undefined}> {model}</span> : null}
        <span className="orv-graph__counts"> {counts}</span>
      </div>
      {s.phase === "running" && s.currentDoc ? <div className="orv-graph__doc">{s.currentDoc}</div> : null}
      {s.errorMsg ? <div className="orv-graph__error">{s.errorMsg}</div> : null}
      <div className={bar}>
        <div style={{ width: `${percentDone(s.done, s.total, s.phase)}%` }} />
      </div>
      {devMode && run.kind === "schema" && run.state.log.length > 0 ? <pre className="orv-graph__log">{run.state.log.slice(-LOG_LINES).join("\n")}</pre> : null}
    </section>
  );
}

export function RecoveredBanner({ status }: { status: GraphStatus | undefined }) {
  const { t } = useI18n();
  const moved = status?.recovered;
  if (!moved) return null;
  return (
    <div className="orv-graph__recovered" role="status">
      {t("graph.view.recovered.lead")} <strong>{t("graph.view.recovered.empty")}</strong> {t("graph.view.recovered.kept")}{" "}
      <code title={moved}>{moved}</code>
    </div>
  );
}
