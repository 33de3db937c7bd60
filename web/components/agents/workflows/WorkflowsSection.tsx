// "Workflows": the list (new, choose, delete) beside the chosen workflow's editor.
import "./screens.css";
import { useState } from "react";

import { addWorkflow, parseFlowchart, removeWorkflow, useWorkflows } from "@/lib/agents";
import { useI18n } from "@/lib/i18n";

import type { SectionProps } from "../AgentHub";
import { Rich, confirmed } from "../Rich";
import { SectionHead } from "../sections/SectionHead";
import { WorkflowEditor } from "./WorkflowEditor";

export function WorkflowsSection({ root }: SectionProps) {
  const { t } = useI18n();
  const workflows = useWorkflows(root);
  const [chosen, setChosen] = useState<string | null>(null);
  const [name, setName] = useState("");
  const current = workflows.find((w) => w.id === chosen) ?? workflows[0];
  const create = () => {
    const w = addWorkflow(root, { name: name.trim() || t("agentscreen.workflow.add") });
    if (!w) return;
    setName("");
    setChosen(w.id);
  };
  return (
    <section className="orv-hub__page orv-wf" aria-label={t("agentscreen.workflow.title")}>
      <SectionHead title={t("agentscreen.workflow.title")} sub={t("agentscreen.workflow.sub")}>
        <form
          className="orv-hub__row"
          onSubmit={(e) => {
            e.preventDefault();
            create();
          }}
        >
          <input
            aria-label={t("agentscreen.workflow.namePlaceholder")}
            placeholder={t("agentscreen.workflow.namePlaceholder")}
            value={name}
            onChange={(e) => setName(e.target.value)}
          />
          <button type="submit" className="orv-hub__btn orv-hub__btn--primary">
            {t("agentscreen.workflow.add")}
          </button>
        </form>
      </SectionHead>
      {workflows.length === 0 ? (
        <p className="orv-hub__empty">
          <Rich text={t("agentscreen.workflow.empty")} />
        </p>
      ) : (
        <div className="orv-wf__layout">
          <ul className="orv-wf__list" aria-label={t("agentscreen.workflow.title")}>
            {workflows.map((w) => (
              <li key={w.id} className={`orv-wf__item${w.id === current?.id ? " orv-wf__item--active" : ""}`} data-workflow-item={w.id}>
                <button
                  type="button"
                  className="orv-wf__pick"
                  aria-current={w.id === current?.id ? "true" : undefined}
                  onClick={() => setChosen(w.id)}
                >
                  <strong>{w.name}</strong>
                  {w.description && <span className="orv-hub__muted">{w.description}</span>}
                  <span className="orv-hub__muted">
                    {t("agentscreen.workflow.steps")} {parseFlowchart(w.diagram).nodes.length}
                  </span>
                </button>
                <button
                  type="button"
                  className="orv-hub__btn orv-hub__btn--danger"
                  aria-label={`${t("common.delete")} ${w.name}`}
                  onClick={() => {
                    if (confirmed(t("agentscreen.workflow.deleteConfirm", { name: w.name }))) removeWorkflow(root, w.id);
                  }}
                >
                  ×
                </button>
              </li>
            ))}
          </ul>
          {current && <WorkflowEditor key={current.id} root={root} workflow={current} />}
        </div>
      )}
    </section>
  );
}
