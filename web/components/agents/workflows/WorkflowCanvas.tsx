// The workflow's own drawing: boxes at their positions, connections between their borders with
// the connector's look and label, the ● of each box to connect from, zoom and fit. Every box and
// connection is a memoised piece, so dragging one box redraws only it and its connections.
import { type PointerEvent, type RefObject, memo, useMemo, useRef } from "react";

import { type EdgeType, type Flowchart, type NodeShape } from "@/lib/agents";
import { useI18n } from "@/lib/i18n";

import { type Layout, type Point, NODE_H, NODE_W, nodeAt } from "./chartEdits";
import { type CanvasActions, useCanvas } from "./useCanvas";

const short = (label: string) => ([...label].length > 20 ? `${[...label].slice(0, 19).join("")}…` : label);

interface BoxProps {
  id: string;
  label: string;
  shape?: NodeShape;
  x: number;
  y: number;
  selected: boolean;
  onDown(id: string, e: PointerEvent): void;
  onHandle(id: string, e: PointerEvent): void;
}

const Box = memo(function Box({ id, label, shape, x, y, selected, onDown, onHandle }: BoxProps) {
  const cls = `orv-wf__node${selected ? " orv-wf__node--selected" : ""}`;
  return (
    <g className={cls} data-node={id} transform={`translate(${x},${y})`} onPointerDown={(e) => onDown(id, e)}>
      {shape === "decision" ? (
        <polygon className="orv-wf__shape" points={`${NODE_W / 2},0 ${NODE_W},${NODE_H / 2} ${NODE_W / 2},${NODE_H} 0,${NODE_H / 2}`} />
      ) : (
        <rect className="orv-wf__shape" width={NODE_W} height={NODE_H} rx={shape === "round" ? NODE_H / 2 : 6} />
      )}
      <text className="orv-wf__label" x={NODE_W / 2} y={NODE_H / 2} textAnchor="middle" dominantBaseline="central">
        {short(label || id)}
      </text>
      <circle className="orv-wf__handle" data-handle={id} cx={NODE_W} cy={NODE_H / 2} r={7} onPointerDown={(e) => onHandle(id, e)}>
        <title>●</title>
      </circle>
    </g>
  );
});

/** Where the line from the centre of a box towards a point leaves the box. */
function border(x: number, y: number, toward: Point): Point {
  const cx = x + NODE_W / 2;
  const cy = y + NODE_H / 2;
  const dx = toward.x - cx;
  const dy = toward.y - cy;
  if (dx === 0 && dy === 0) return { x: cx, y: cy };
  const k = Math.min(dx === 0 ? Infinity : NODE_W / 2 / Math.abs(dx), dy === 0 ? Infinity : NODE_H / 2 / Math.abs(dy));
  return { x: cx + dx * Math.min(1, k), y: cy + dy * Math.min(1, k) };
}

interface LineProps {
  index: number;
  ax: number;
  ay: number;
  bx: number;
  by: number;
  type?: EdgeType;
  label?: string;
  selected: boolean;
  onDown(index: number, e: PointerEvent): void;
}

const Line = memo(function Line({ index, ax, ay, bx, by, type, label, selected, onDown }: LineProps) {
  const a = border(ax, ay, { x: bx + NODE_W / 2, y: by + NODE_H / 2 });
  const b = border(bx, by, { x: ax + NODE_W / 2, y: ay + NODE_H / 2 });
  const d = `M${a.x},${a.y}L${b.x},${b.y}`;
  const kind = type ?? "arrow";
  return (
    <g
      className={`orv-wf__edge orv-wf__edge--${kind}${selected ? " orv-wf__edge--selected" : ""}`}
      data-edge={index}
      onPointerDown={(e) => onDown(index, e)}
    >
      <path className="orv-wf__edgehit" d={d} />
      <path className="orv-wf__edgeline" d={d} markerEnd={kind === "open" ? undefined : `url(#orv-wf-arrow${kind === "thick" ? "-thick" : ""})`} />
      {label && (
        <text className="orv-wf__edgelabel" x={(a.x + b.x) / 2} y={(a.y + b.y) / 2 - 6} textAnchor="middle">
          {label}
        </text>
      )}
    </g>
  );
});

export interface WorkflowCanvasProps {
  chart: Flowchart;
  pos: Layout;
  canvas: ReturnType<typeof useCanvas>;
  svgRef: RefObject<SVGSVGElement | null>;
}

/** The canvas state and its drawing; the editor keeps the selection to show its inspector. */
export function useWorkflowCanvas(workflowId: string, chart: Flowchart, pos: Layout, actions: Omit<CanvasActions, "nodeAt">) {
  const svgRef = useRef<SVGSVGElement | null>(null);
  const withHit: CanvasActions = { ...actions, nodeAt: (p) => nodeAt(chart, pos, p) };
  const canvas = useCanvas(svgRef, pos, withHit, `${workflowId}:${chart.nodes.length > 0}`);
  return { svgRef, canvas };
}

export function WorkflowCanvas({ chart, pos, canvas, svgRef }: WorkflowCanvasProps) {
  const { t } = useI18n();
  const { view, selection, dragAt, line, handlers, zoomBy, fit } = canvas;
  const shown = useMemo(() => (dragAt ? { ...pos, [dragAt.id]: dragAt.at } : pos), [pos, dragAt]);
  const isNode = (id: string) => selection?.kind === "node" && selection.id === id;
  const isEdge = (i: number) => selection?.kind === "edge" && selection.index === i;
  const from = line ? shown[line.from] : undefined;
  return (
    <div className="orv-wf__canvaswrap">
      <div className="orv-wf__tools" role="toolbar" aria-label={t("agentscreen.workflow.canvasHint")}>
        <button
          type="button"
          className="orv-hub__btn"
          aria-label={t("agentscreen.workflow.zoomOut")}
          title={t("agentscreen.workflow.zoomOut")}
          onClick={() => zoomBy(1 / 1.2)}
        >
          −
        </button>
        <span className="orv-wf__zoom" data-zoom={view.zoom.toFixed(2)}>
          {Math.round(view.zoom * 100)}%
        </span>
        <button
          type="button"
          className="orv-hub__btn"
          aria-label={t("agentscreen.workflow.zoomIn")}
          title={t("agentscreen.workflow.zoomIn")}
          onClick={() => zoomBy(1.2)}
        >
          +
        </button>
        <button type="button" className="orv-hub__btn" onClick={fit}>
          {t("agentscreen.workflow.fit")}
        </button>
      </div>
      <svg
        ref={svgRef}
        className="orv-wf__canvas"
        role="application"
        aria-label={t("agentscreen.workflow.canvasHint")}
        tabIndex={0}
        onPointerMove={handlers.onPointerMove}
        onPointerUp={handlers.onPointerUp}
        onPointerCancel={handlers.onPointerUp}
        onDoubleClick={handlers.onDoubleClick}
        onKeyDown={handlers.onKeyDown}
      >
        <defs>
          <marker id="orv-wf-arrow" viewBox="0 0 10 10" refX="9" refY="5" markerWidth="7" markerHeight="7" orient="auto-start-reverse">
            <path d="M0,0L10,5L0,10z" className="orv-wf__arrowhead" />
          </marker>
          <marker id="orv-wf-arrow-thick" viewBox="0 0 10 10" refX="8" refY="5" markerWidth="5" markerHeight="5" orient="auto-start-reverse">
            <path d="M0,0L10,5L0,10z" className="orv-wf__arrowhead" />
          </marker>
        </defs>
        <rect className="orv-wf__bg" data-canvas-bg="" width="100%" height="100%" onPointerDown={handlers.onBackgroundDown} />
        <g transform={`translate(${view.tx},${view.ty}) scale(${view.zoom})`}>
          {chart.edges.map((e, i) => {
            const a = shown[e.from];
            const b = shown[e.to];
            if (!a || !b) return null;
            return (
              <Line
                key={i}
                index={i}
                ax={a.x}
                ay={a.y}
                bx={b.x}
                by={b.y}
                type={e.type}
                label={e.label}
                selected={isEdge(i)}
                onDown={handlers.onEdgeDown}
              />
            );
          })}
          {chart.nodes.map((n) => {
            const p = shown[n.id];
            return (
              <Box
                key={n.id}
                id={n.id}
                label={n.label}
                shape={n.shape}
                x={p.x}
                y={p.y}
                selected={isNode(n.id)}
                onDown={handlers.onNodeDown}
                onHandle={handlers.onHandleDown}
              />
            );
          })}
          {line && from && <path className="orv-wf__draft" d={`M${from.x + NODE_W},${from.y + NODE_H / 2}L${line.to.x},${line.to.y}`} />}
        </g>
      </svg>
      {/* below the drawing, so that its changing text never moves the boxes under the pointer */}
      <span className="orv-hub__muted orv-wf__hint">{t(line ? "agentscreen.workflow.connectHint" : "agentscreen.workflow.canvasHint")}</span>
    </div>
  );
}
