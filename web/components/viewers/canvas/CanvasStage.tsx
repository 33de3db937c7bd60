import { useMemo, useRef } from "react";

import { useI18n } from "@/lib/i18n";
import { type CanvasBoard, canvasEdges, canvasNodes, canvasScalePercent, movedNodeTo } from "@/lib/viewers";

import { CanvasEdges } from "./CanvasEdges";
import { CanvasGroupBox, CanvasNodeBox } from "./CanvasNodeBox";
import { useCanvasEditing } from "./useCanvasEditing";
import { useCanvasPointer } from "./useCanvasPointer";
import { useCanvasView } from "./useCanvasView";

export interface CanvasStageProps {
  board: CanvasBoard;
  editable: boolean;
  commit(board: CanvasBoard): void;
}

/** The toolbar over the board's stage: pan, zoom, and for editable files the editing of text nodes. */
export function CanvasStage({ board, editable, commit }: CanvasStageProps) {
  const { t } = useI18n();
  const stageRef = useRef<HTMLDivElement>(null);
  const stored = useMemo(() => canvasNodes(board), [board]);
  const edges = useMemo(() => canvasEdges(board), [board]);
  const { view, setView, fit, stageSize } = useCanvasView(stageRef, stored);
  const edit = useCanvasEditing({ board, commit, view, stageSize, stageRef });
  const { drag, handlers } = useCanvasPointer({ editable, editing: edit.editing !== null, view, setView, select: edit.select, drop: edit.dropNode });

  // the node being dragged is drawn where it would land, its edges with it
  const nodes = useMemo(
    () => (drag ? stored.map((n) => (n.id === drag.id ? { ...n, ...movedNodeTo(n, drag.dx, drag.dy, view.scale) } : n)) : stored),
    [stored, drag, view.scale],
  );
  const groups = nodes.filter((n) => n.type === "group");
  const others = nodes.filter((n) => n.type !== "group");

  return (
    <div className="orv-canvas">
      <div className="orv-canvas__toolbar">
        <span className="orv-canvas__scale">{canvasScalePercent(view)}</span>
        <button type="button" className="orv-canvas__btn" title={t("file.canvas.fitToContent")} onClick={fit}>
          {t("file.canvas.fit")}
        </button>
        {editable && (
          <button type="button" className="orv-canvas__btn" title={t("file.canvas.addTextNode")} onClick={edit.addTextNode}>
            {t("file.canvas.text")}
          </button>
        )}
        <span className="orv-canvas__hint">
          {t("file.canvas.hint")}
          {editable && t("file.canvas.hintEditable")}
        </span>
      </div>
      <div ref={stageRef} className="orv-canvas__stage" tabIndex={0} onKeyDown={edit.onBoardKeyDown} {...handlers}>
        <div className="orv-canvas__world" style={{ transform: `translate(${view.x}px, ${view.y}px) scale(${view.scale})` }}>
          {groups.map((n, i) => (
            <CanvasGroupBox key={`${n.id}:${i}`} node={n} />
          ))}
          <CanvasEdges edges={edges} nodes={nodes} />
          {others.map((n, i) => (
            <CanvasNodeBox
              key={`${n.id}:${i}`}
              node={n}
              selected={editable && edit.selected === n.id}
              draft={edit.editing?.id === n.id ? edit.editing.draft : null}
              onEdit={() => editable && n.type === "text" && edit.startEditing(n.id, typeof n.text === "string" ? n.text : "")}
              onDraft={edit.changeDraft}
              onDraftDone={edit.finishEditing}
              onDraftKeyDown={edit.onFieldKeyDown}
            />
          ))}
        </div>
        {nodes.length === 0 && (
          <div className="orv-canvas__empty">
            {t("file.canvas.empty")}
            {editable && t("file.canvas.emptyEditable")}
          </div>
        )}
      </div>
    </div>
  );
}
