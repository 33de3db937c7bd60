"use client";
// The stage: the connectors and the topics of the active sheet under the pan and zoom, the
// selected topic's times, and the ghost of a topic being dragged.
import { memo, type RefObject, useLayoutEffect, useMemo, useRef } from "react";

import { useI18n } from "@/lib/i18n";
import { type ConnectorStyle, connectorEnds, connectorPath, isCompleted, type SheetLayout, taskOf, type TopicRef } from "@/lib/mindmap";

import { MindmapTopic, type TopicHandlers, TopicTimes } from "./MindmapTopic";
import type { MindmapEditorModel } from "./useMindmapEditor";
import { useMindmapKeys } from "./useMindmapKeys";
import { useStagePointer } from "./useStagePointer";

const Connectors = memo(function Connectors({ layout, style }: { layout: SheetLayout; style: ConnectorStyle }) {
  const paths: string[] = [];
  for (const p of layout.placed) {
    const parent = p.parentId ? layout.byId.get(p.parentId) : null;
    if (!parent) continue;
    const { from, to, vertical } = connectorEnds(parent, p);
    paths.push(connectorPath(style, from, to, vertical));
  }
  return (
    <svg className="orv-mm__links" aria-hidden="true">
      <path className="orv-mm__link" d={paths.join(" ")} />
    </svg>
  );
});

const NO_DUES: readonly string[] = [];
const placedAt = new WeakMap<Element, string>();

/** Puts each topic where the layout has it, touching only those that moved. */
function usePlacing(world: RefObject<HTMLDivElement | null>, layout: SheetLayout) {
  useLayoutEffect(() => {
    for (const el of world.current?.children ?? []) {
      const id = (el as HTMLElement).dataset.topicId;
      const p = id ? layout.byId.get(id) : undefined;
      if (!p) continue;
      const at = `translate(${p.x}px, ${p.y}px)`;
      if (placedAt.get(el) === at) continue;
      placedAt.set(el, at);
      (el as HTMLElement).style.transform = at;
    }
  }, [world, layout]);
}

export interface MindmapStageProps {
  model: MindmapEditorModel;
  stageRef: RefObject<HTMLDivElement | null>;
  openReminders?: Readonly<Record<string, { dueIso?: string }>>;
  onOpenRef?: (ref: TopicRef) => void;
}

export function MindmapStage({ model: m, stageRef, openReminders, onOpenRef }: MindmapStageProps) {
  const { t } = useI18n();
  const onKeyDown = useMindmapKeys(m);
  const { drag, handlers } = useStagePointer(m);
  const { view } = m.viewport;
  const on = useMemo<TopicHandlers>(
    () => ({
      measured: m.measured,
      toggleTask: m.toggleTask,
      toggleFold: m.toggleFoldOf,
      openRef: (ref) => onOpenRef?.(ref),
      draft: m.setDraft,
      commitEdit: m.commitEdit,
      cancelEdit: m.cancelEdit,
    }),
    [m.measured, m.toggleTask, m.toggleFoldOf, onOpenRef, m.setDraft, m.commitEdit, m.cancelEdit],
  );
  const selected = m.selected ? m.layout.byId.get(m.selected) : undefined;
  const worldRef = useRef<HTMLDivElement>(null);
  usePlacing(worldRef, m.layout);
  return (
    <div
      ref={stageRef}
      className="orv-mm__stage"
      tabIndex={0}
      aria-label={t("file.mindmap.hint")}
      onKeyDown={onKeyDown}
      onDoubleClick={(e) => {
        const id = ((e.target as Element).closest("[data-topic-id]") as HTMLElement | null)?.dataset.topicId;
        if (id && !(e.target as Element).closest("button, input")) m.startEdit(id);
      }}
      {...handlers}
    >
      <div ref={worldRef} className="orv-mm__world" style={{ transform: `translate(${view.x}px, ${view.y}px) scale(${view.scale})` }}>
        <Connectors layout={m.layout} style={m.connector} />
        {m.layout.placed.map((p) => {
          const own = p.topic.dueDate;
          const reminderDues = (p.topic.refs ?? []).flatMap((r) => (r.kind === "reminder" && openReminders?.[r.id]?.dueIso ? [openReminders[r.id].dueIso!] : []));
          const dues = reminderDues.length === 0 ? (own ? [own] : NO_DUES) : [...(own ? [own] : []), ...reminderDues].sort();
          return (
            <MindmapTopic
              key={p.topic.id}
              placed={p}
              selected={p.topic.id === m.selected}
              draft={m.editing?.id === p.topic.id ? m.editing.draft : null}
              done={!!taskOf(p.topic.title)?.checked || isCompleted(p.topic, openReminders)}
              dragging={drag?.id === p.topic.id}
              drop={drag?.target === p.topic.id}
              editable={m.editable}
              dues={dues}
              on={on}
            />
          );
        })}
        {selected && !m.editing && <TopicTimes placed={selected} />}
      </div>
      {drag && (
        <div className="orv-mm__ghost" style={{ transform: `translate(${drag.at.x + 8}px, ${drag.at.y + 8}px)` }}>
          {taskOf(drag.label)?.label ?? (drag.label || t("file.mindmap.emptyTopic"))}
        </div>
      )}
    </div>
  );
}
