// One workflow's editor: name, purpose and direction, the canvas, and the inspector of the
// selected step or connection (`Inspectors`). Every edit goes through `chartEdits`, which rewrites
// the Mermaid text with the workflow writer.
import { useMemo } from "react";

import { type Direction, type Workflow, parseFlowchart, updateWorkflow } from "@/lib/agents";
import { useI18n } from "@/lib/i18n";

import { type Point, type WorkflowPatch, addStep, connect, moveSteps, positions, removeEdge, removeStep, setDirection } from "./chartEdits";
import { AddConnection, DraftField, EdgeInspector, StepInspector } from "./Inspectors";
import { WorkflowCanvas, useWorkflowCanvas } from "./WorkflowCanvas";

export const DIRECTIONS: readonly Direction[] = ["TD", "LR", "BT", "RL"];

export function WorkflowEditor({ root, workflow: w }: { root: string; workflow: Workflow }) {
  const { t } = useI18n();
  const chart = useMemo(() => parseFlowchart(w.diagram), [w.diagram]);
  const pos = useMemo(() => positions(chart, w.layout), [chart, w.layout]);
  const apply = (patch: WorkflowPatch) => {
    if (Object.keys(patch).length > 0) updateWorkflow(root, w.id, patch);
  };
  const { svgRef, canvas } = useWorkflowCanvas(w.id, chart, pos, {
    moved: (id, to) => apply(moveSteps(w, { [id]: to })),
    connected: (from, to) => {
      const made = connect(w, from, to);
      if (!made) return;
      apply(made.patch);
      canvas.setSelection({ kind: "edge", index: made.index });
    },
    added: (at: Point) => {
      const made = addStep(w, t("agentscreen.workflow.untitledStep"), at);
      apply(made.patch);
      canvas.setSelection({ kind: "node", id: made.id });
    },
    removed: (s) => apply(s.kind === "node" ? removeStep(w, s.id) : removeEdge(w, s.index)),
  });
  const sel = canvas.selection;
  const addAtFreeSpot = () => {
    const bottom = Math.max(0, ...Object.values(pos).map((p) => p.y));
    const made = addStep(w, t("agentscreen.workflow.untitledStep"), { x: 40, y: bottom + 110 });
    apply(made.patch);
    canvas.setSelection({ kind: "node", id: made.id });
  };
  // the fields and the side panel are drawn again only when the workflow or the selection
  // changes, not on each move of a dragged box (their handlers only read `w`, `root` and the selection)
  const setSelection = canvas.setSelection;
  const fields = useMemo(
    () => (
      <div className="orv-hub__row orv-wf__fields">
        <DraftField
          key={`name:${w.id}`}
          name="name"
          label={t("agentscreen.workflow.field.name")}
          placeholder={t("agentscreen.workflow.namePlaceholder")}
          value={w.name}
          onCommit={(v) => void updateWorkflow(root, w.id, { name: v })}
        />
        <DraftField
          key={`desc:${w.id}`}
          name="description"
          label={t("agentscreen.workflow.field.description")}
          placeholder={t("agentscreen.workflow.descPlaceholder")}
          value={w.description}
          onCommit={(v) => void updateWorkflow(root, w.id, { description: v })}
        />
        <label className="orv-hub__field">
          <span>{t("agentscreen.workflow.direction")}</span>
          <select
            aria-label={t("agentscreen.workflow.direction")}
            value={chart.direction}
            onChange={(e) => apply(setDirection(w, e.target.value as Direction))}
          >
            {DIRECTIONS.map((d) => (
              <option key={d} value={d}>
                {t(`agentscreen.workflow.dir.${d}`)}
              </option>
            ))}
          </select>
        </label>
        <button type="button" className="orv-hub__btn" onClick={addAtFreeSpot}>
          {t("agentscreen.workflow.addStep")}
        </button>
      </div>
    ),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [w, root, t],
  );
  const side = useMemo(
    () => (
      <aside className="orv-wf__side">
        {sel?.kind === "node" ? (
          <StepInspector root={root} w={w} id={sel.id} apply={apply} onRemove={() => (apply(removeStep(w, sel.id)), setSelection(null))} />
        ) : sel?.kind === "edge" ? (
          <EdgeInspector w={w} index={sel.index} apply={apply} onRemove={() => (apply(removeEdge(w, sel.index)), setSelection(null))} />
        ) : (
          <>
            <p className="orv-hub__muted">{t("agentscreen.workflow.inspectorHint")}</p>
            <AddConnection
              w={w}
              onAdded={(index, patch) => {
                apply(patch);
                setSelection({ kind: "edge", index });
              }}
            />
          </>
        )}
        <details className="orv-wf__source">
          <summary>Mermaid</summary>
          <pre data-mermaid="">{w.diagram}</pre>
        </details>
      </aside>
    ),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [w, root, sel, t],
  );
  return (
    <div className="orv-wf__editor" data-workflow={w.id}>
      {fields}
      <p className="orv-hub__muted">{t("agentscreen.workflow.executionHint")}</p>
      <div className="orv-wf__body">
        <WorkflowCanvas chart={chart} pos={pos} canvas={canvas} svgRef={svgRef} />
        {side}
      </div>
    </div>
  );
}
