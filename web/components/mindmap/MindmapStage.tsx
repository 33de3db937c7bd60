"use client";
// The stage: the connectors and the topics of the active sheet under the pan and zoom, the
// selected topic's times, and the ghost of a topic being dragged. Only what lies in or near the
// stage's view is drawn, so that a map of thousands of topics stays quick to edit.
import { memo, type RefObject, useDeferredValue, useLayoutEffect, useMemo, useRef } from "react";

import { useI18n } from "@/lib/i18n";
import {
  type ConnectorStyle,
  connectorEnds,
  connectorPath,
  isCompleted,
  linksIn,
  type Placed,
  type SheetLayout,
  taskOf,
  topicsIn,
  type TopicRef,
  viewRect,
} from "@/lib/mindmap";

import { MindmapNotes } from "./MindmapNotes";
import { MindmapTopic, type TopicHandlers, TopicTimes } from "./MindmapTopic";
import { useMindmapClipboard } from "./useMindmapClipboard";
import type { MindmapEditorModel } from "./useMindmapEditor";
import { useMindmapKeys } from "./useMindmapKeys";
import { useStagePointer } from "./useStagePointer";

const Connectors = memo(function Connectors({ links, style }: { links: { parent: Placed; child: Placed }[]; style: ConnectorStyle }) {
  const paths: string[] = [];
  for (const { parent, child } of links) {
    const { from, to, vertical } = connectorEnds(parent, child);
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
function usePlacing(world: RefObject<HTMLDivElement | null>, layout: SheetLayout, shown: readonly Placed[]) {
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
  }, [world, layout, shown]);
}

export interface MindmapStageProps {
  model: MindmapEditorModel;
  stageRef: RefObject<HTMLDivElement | null>;
  openReminders?: Readonly<Record<string, { dueIso?: string }>>;
  onOpenRef?: (ref: TopicRef) => void;
  /** A right-click on a topic (window coordinates). */
  onTopicMenu?: (id: string, at: { x: number; y: number }) => void;
  /** The topic a related-items search runs for. */
  analyzing?: string | null;
}

export function MindmapStage({ model: m, stageRef, openReminders, onOpenRef, onTopicMenu, analyzing }: MindmapStageProps) {
  const { t } = useI18n();
  const clipboard = useMindmapClipboard(m);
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
  // the selected topic's times follow in a later render: a change shows first
  const timesOf = useDeferredValue(m.editing ? null : m.selected);
  const selected = timesOf ? m.layout.byId.get(timesOf) : undefined;
  const worldRef = useRef<HTMLDivElement>(null);
  const { size } = m.viewport;
  // nothing is drawn until the stage's size is known (in the same commit, before any paint)
  const rect = useMemo(() => (size ? viewRect(view, size) : { minX: 0, minY: 0, maxX: -1, maxY: -1 }), [view, size]);
  const keepId = [m.selected, m.editing?.id, drag?.id].join("\u0000");
  const shown = useMemo(() => topicsIn(m.layout, rect, new Set(keepId.split("\u0000").filter(Boolean))), [m.layout, rect, keepId]);
  const links = useMemo(() => linksIn(m.layout, rect), [m.layout, rect]);
  m.shown.current = shown;
  usePlacing(worldRef, m.layout, shown);
  return (
    <div
      ref={stageRef}
      className="orv-mm__stage"
      tabIndex={0}
      aria-label={t("file.mindmap.hint")}
      onKeyDown={onKeyDown}
      {...clipboard}
      onContextMenu={(e) => {
        const id = ((e.target as Element).closest("[data-topic-id]") as HTMLElement | null)?.dataset.topicId;
        if (!id || !onTopicMenu || !m.editable) return;
        e.preventDefault();
        m.select(id);
        onTopicMenu(id, { x: e.clientX, y: e.clientY });
      }}
      onDoubleClick={(e) => {
        const id = ((e.target as Element).closest("[data-topic-id]") as HTMLElement | null)?.dataset.topicId;
        if (id && !(e.target as Element).closest("button, input")) m.startEdit(id);
      }}
      {...handlers}
    >
      <div ref={worldRef} className="orv-mm__world" style={{ transform: `translate(${view.x}px, ${view.y}px) scale(${view.scale})` }}>
        <Connectors links={links} style={m.connector} />
        {shown.map((p) => {
          const own = p.topic.dueDate;
          const reminderDues = (p.topic.refs ?? []).flatMap((r) =>
            r.kind === "reminder" && openReminders?.[r.id]?.dueIso ? [openReminders[r.id].dueIso!] : [],
          );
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
              analyzing={analyzing === p.topic.id}
              editable={m.editable}
              dues={dues}
              on={on}
            />
          );
        })}
        {selected && !m.editing && <TopicTimes placed={selected} />}
        <MindmapNotes model={m} />
      </div>
      {drag && (
        <div className="orv-mm__ghost" style={{ transform: `translate(${drag.at.x + 8}px, ${drag.at.y + 8}px)` }}>
          {taskOf(drag.label)?.label ?? (drag.label || t("file.mindmap.emptyTopic"))}
        </div>
      )}
    </div>
  );
}
