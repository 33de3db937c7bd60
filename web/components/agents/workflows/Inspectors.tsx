// The workflow editor's side panel: the selected step's fields (label, shape, instruction, skill,
// executor), the selected connection's (connector, label), a connection made without the pointer,
// and the field that hands over what is typed on leaving it.
import { type KeyboardEvent, useMemo, useState } from "react";

import { type EdgeType, type NodeShape, type Workflow, isMaster, parseFlowchart, useHubProfiles, useSkills, useTeam } from "@/lib/agents";
import { useI18n } from "@/lib/i18n";

import {
  type WorkflowPatch,
  connect,
  executorOf,
  executorValue,
  setEdge,
  setStepContent,
  setStepExecutor,
  setStepLabel,
  setStepShape,
  setStepSkill,
} from "./chartEdits";

const SHAPES: ReadonlyArray<NodeShape | "rect"> = ["rect", "round", "decision"];
const CONNECTORS: ReadonlyArray<EdgeType | "arrow"> = ["arrow", "thick", "dotted", "open"];

/** A field that keeps what is typed and hands it over on leaving it (or Enter on a single line). */
export function DraftField({
  value,
  onCommit,
  label,
  multiline,
  placeholder,
  name,
}: {
  value: string;
  onCommit(v: string): void;
  label: string;
  multiline?: boolean;
  placeholder?: string;
  name?: string;
}) {
  const [draft, setDraft] = useState<string | null>(null);
  const shown = draft ?? value;
  const commit = () => {
    if (draft !== null && draft !== value) onCommit(draft);
    setDraft(null);
  };
  const onKey = (e: KeyboardEvent) => {
    if (e.key === "Enter" && (!multiline || e.ctrlKey || e.metaKey)) {
      e.preventDefault();
      commit();
    } else if (e.key === "Escape") setDraft(null);
  };
  const common = { "aria-label": label, placeholder, value: shown, name, onBlur: commit, onKeyDown: onKey };
  return (
    <label className="orv-hub__field">
      <span>{label}</span>
      {multiline ? (
        <textarea rows={3} {...common} onChange={(e) => setDraft(e.target.value)} />
      ) : (
        <input {...common} onChange={(e) => setDraft(e.target.value)} />
      )}
    </label>
  );
}

export function StepInspector({
  root,
  w,
  id,
  apply,
  onRemove,
}: {
  root: string;
  w: Workflow;
  id: string;
  apply(p: WorkflowPatch): void;
  onRemove(): void;
}) {
  const { t } = useI18n();
  const chart = useMemo(() => parseFlowchart(w.diagram), [w.diagram]);
  const node = chart.nodes.find((n) => n.id === id);
  const skills = useSkills(root);
  const { displayTeam } = useTeam(root);
  const profiles = useHubProfiles(root);
  // only accepted members carry out a step: a suggested one is never offered
  const members = displayTeam.filter((m) => !m.proposedByAgent);
  if (!node) return null;
  return (
    <div className="orv-wf__inspector" role="group" aria-label={t("agentscreen.workflow.stepProps")} data-step={id}>
      <h4 className="orv-hub__grouphead">
        {t("agentscreen.workflow.stepProps")} · {id}
      </h4>
      <DraftField key={`label:${id}`} label={t("agentscreen.workflow.stepName")} value={node.label} onCommit={(v) => apply(setStepLabel(w, id, v))} />
      <label className="orv-hub__field">
        <span>{t("agentscreen.workflow.shape")}</span>
        <select
          aria-label={t("agentscreen.workflow.shape")}
          value={node.shape ?? "rect"}
          onChange={(e) => apply(setStepShape(w, id, e.target.value as NodeShape | "rect"))}
        >
          {SHAPES.map((s) => (
            <option key={s} value={s}>
              {t(`agentscreen.workflow.shape.${s}`)}
            </option>
          ))}
        </select>
      </label>
      <DraftField
        key={`content:${id}`}
        multiline
        label={t("agentscreen.workflow.stepContent")}
        placeholder={t("agentscreen.workflow.stepContentLabel")}
        value={w.content?.[id] ?? ""}
        onCommit={(v) => apply(setStepContent(w, id, v))}
      />
      <label className="orv-hub__field">
        <span>{t("agentscreen.workflow.stepSkill")}</span>
        <select
          aria-label={t("agentscreen.workflow.stepSkill")}
          value={w.skills?.[id] ?? ""}
          onChange={(e) => apply(setStepSkill(w, id, e.target.value))}
        >
          <option value="">{t("agentscreen.workflow.stepSkill.none")}</option>
          {skills.map((s) => (
            <option key={s.id} value={s.id}>
              {s.enabled ? s.name : `${s.name} (${t("agentscreen.skill.group.off")})`}
            </option>
          ))}
        </select>
      </label>
      <label className="orv-hub__field">
        <span>{t("agentscreen.workflow.stepExecutor")}</span>
        <select
          aria-label={t("agentscreen.workflow.stepExecutor")}
          value={executorValue(w.executors?.[id])}
          onChange={(e) => apply(setStepExecutor(w, id, executorOf(e.target.value)))}
        >
          <option value="">{t("agentscreen.workflow.stepExecutor.default")}</option>
          {members.length > 0 && (
            <optgroup label={t("agentscreen.workflow.stepExecutor.agents")}>
              {members.map((m) => (
                <option key={m.id} value={`agent:${m.id}`}>
                  {isMaster(m) ? `${m.name} (${t("agentscreen.node.badge.master")})` : m.name}
                </option>
              ))}
            </optgroup>
          )}
          {profiles.length > 0 && (
            <optgroup label={t("agentscreen.workflow.stepExecutor.profiles")}>
              {profiles.map((p) => (
                <option key={p.id} value={`provider:${p.id}`}>
                  {p.name}
                </option>
              ))}
            </optgroup>
          )}
        </select>
      </label>
      <button type="button" className="orv-hub__btn orv-hub__btn--danger" onClick={onRemove}>
        {t("common.delete")}
      </button>
    </div>
  );
}

export function EdgeInspector({ w, index, apply, onRemove }: { w: Workflow; index: number; apply(p: WorkflowPatch): void; onRemove(): void }) {
  const { t } = useI18n();
  const chart = useMemo(() => parseFlowchart(w.diagram), [w.diagram]);
  const edge = chart.edges[index];
  if (!edge) return null;
  const label = (id: string) => chart.nodes.find((n) => n.id === id)?.label || id;
  return (
    <div className="orv-wf__inspector" role="group" aria-label={t("agentscreen.workflow.connectorProps")} data-edge-props={index}>
      <h4 className="orv-hub__grouphead">
        {t("agentscreen.workflow.connectorProps")} · {label(edge.from)} → {label(edge.to)}
      </h4>
      <label className="orv-hub__field">
        <span>{t("agentscreen.workflow.connector")}</span>
        <select
          aria-label={t("agentscreen.workflow.connector")}
          value={edge.type ?? "arrow"}
          onChange={(e) => apply(setEdge(w, index, { type: e.target.value as EdgeType | "arrow" }))}
        >
          {CONNECTORS.map((c) => (
            <option key={c} value={c}>
              {t(`agentscreen.workflow.connector.${c}`)}
            </option>
          ))}
        </select>
      </label>
      <DraftField
        key={`edge:${index}:${edge.from}:${edge.to}`}
        label={t("agentscreen.workflow.edgeLabel")}
        value={edge.label ?? ""}
        onCommit={(v) => apply(setEdge(w, index, { label: v }))}
      />
      <button type="button" className="orv-hub__btn orv-hub__btn--danger" onClick={onRemove}>
        {t("agentscreen.workflow.removeFlow")}
      </button>
    </div>
  );
}

/** Connecting two steps without the pointer: from, to, connector and label. */
export function AddConnection({ w, onAdded }: { w: Workflow; onAdded(index: number, patch: WorkflowPatch): void }) {
  const { t } = useI18n();
  const chart = useMemo(() => parseFlowchart(w.diagram), [w.diagram]);
  const [f, setF] = useState({ from: "", to: "", type: "arrow" as EdgeType | "arrow", label: "" });
  if (chart.nodes.length < 2) return null;
  const made = f.from && f.to && f.from !== f.to;
  return (
    <form
      className="orv-wf__inspector"
      aria-label={t("agentscreen.workflow.addFlow")}
      onSubmit={(e) => {
        e.preventDefault();
        const edge = made ? connect(w, f.from, f.to, f.type === "arrow" ? undefined : f.type, f.label) : null;
        if (!edge) return;
        onAdded(edge.index, edge.patch);
        setF({ ...f, label: "" });
      }}
    >
      <h4 className="orv-hub__grouphead">{t("agentscreen.workflow.addFlow")}</h4>
      {(["from", "to"] as const).map((end) => (
        <label key={end} className="orv-hub__field">
          <span>{t(`agentscreen.workflow.${end}`)}</span>
          <select aria-label={t(`agentscreen.workflow.${end}`)} value={f[end]} onChange={(e) => setF({ ...f, [end]: e.target.value })}>
            <option value="" />
            {chart.nodes.map((n) => (
              <option key={n.id} value={n.id}>
                {n.label || n.id}
              </option>
            ))}
          </select>
        </label>
      ))}
      <label className="orv-hub__field">
        <span>{t("agentscreen.workflow.connector")}</span>
        <select
          aria-label={t("agentscreen.workflow.connector")}
          value={f.type}
          onChange={(e) => setF({ ...f, type: e.target.value as EdgeType | "arrow" })}
        >
          {CONNECTORS.map((c) => (
            <option key={c} value={c}>
              {t(`agentscreen.workflow.connector.${c}`)}
            </option>
          ))}
        </select>
      </label>
      <label className="orv-hub__field">
        <span>{t("agentscreen.workflow.edgeLabel")}</span>
        <input aria-label={t("agentscreen.workflow.edgeLabel")} value={f.label} onChange={(e) => setF({ ...f, label: e.target.value })} />
      </label>
      <button type="submit" className="orv-hub__btn" disabled={!made}>
        {t("agentscreen.workflow.addFlow")}
      </button>
    </form>
  );
}
