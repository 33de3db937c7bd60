"use client";
// The run's progress panel and the recovery banner of the graph view.
import { percentDone, type GraphStatus, type OntologyRunState, type SchemaRunState } from "@/lib/graph";

const LOG_LINES = 40;

const LABELS = {
  schema: { running: "스키마 분석 중", done: "스키마 분석 완료", error: "스키마 분석 오류", other: "스키마 분석" },
  instance: { running: "인덱싱 중", done: "인덱싱 완료", error: "인덱싱 오류", other: "인덱싱" },
} as const;

type Run = { kind: "schema"; state: SchemaRunState } | { kind: "instance"; state: OntologyRunState };

export function RunProgress({ run, devMode }: { run: Run; devMode: boolean }) {
  const s = run.state;
  if (s.phase === "idle") return null;
  const labels = LABELS[run.kind];
  const label = s.phase === "running" ? labels.running : s.phase === "done" ? labels.done : s.phase === "error" ? labels.error : labels.other;
  const counts =
    run.kind === "schema"
      ? `타입 ${run.state.objectTypes} · 속성 ${run.state.properties} · 링크 ${run.state.links} · 액션 ${run.state.actions}${run.state.failed > 0 ? ` · 실패 ${run.state.failed}` : ""}`
      : `객체 ${run.state.objects} · 활동 ${run.state.activities} · 관계 ${run.state.relations}`;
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
  const moved = status?.recovered;
  if (!moved) return null;
  return (
    <div className="orv-graph__recovered" role="status">
      그래프 DB를 읽을 수 없어 새로 만들었습니다. <strong>이 워크스페이스의 온톨로지는 비어 있으니 다시 분석해 주세요.</strong> 이전 파일은 삭제하지 않고 보관했습니다.{" "}
      <code title={moved}>{moved}</code>
    </div>
  );
}
