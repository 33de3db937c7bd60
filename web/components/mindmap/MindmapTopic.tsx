"use client";
// One topic on the stage: its look from its style, its check box, badges, icon, label (or the
// title field while it is edited), memo, comments and links, the fold toggle and its due dates.
import { type CSSProperties, memo, useLayoutEffect, useRef } from "react";

import { useI18n } from "@/lib/i18n";
import { contrastText, type Placed, taskOf, type Topic, type TopicRef, topicPriority } from "@/lib/mindmap";

import {
  CalendarRefIcon,
  CommentIcon,
  ContactRefIcon,
  FileRefIcon,
  MemoIcon,
  MindmapRefIcon,
  NoteRefIcon,
  ReminderRefIcon,
  topicIcon,
} from "./icons";

export interface TopicHandlers {
  measured(id: string, w: number, h: number): void;
  toggleTask(id: string): void;
  toggleFold(id: string): void;
  openRef(ref: TopicRef): void;
  draft(text: string): void;
  commitEdit(): void;
  cancelEdit(): void;
}

export interface MindmapTopicProps {
  placed: Placed;
  selected: boolean;
  /** The draft while this topic's title is edited. */
  draft: string | null;
  done: boolean;
  dragging: boolean;
  drop: boolean;
  /** A related-items search runs for it. */
  analyzing?: boolean;
  editable: boolean;
  /** The topic's own due date and its open reminders', sorted. */
  dues: readonly string[];
  on: TopicHandlers;
}

const REF_ICONS = {
  note: NoteRefIcon,
  file: FileRefIcon,
  mindmap: MindmapRefIcon,
  reminder: ReminderRefIcon,
  calendar: CalendarRefIcon,
  contact: ContactRefIcon,
};

/** A ref's tooltip: its title, its name, or the last part of its path without ".md" / ".xmind". */
export function refLabel(ref: TopicRef): string {
  if ("relPath" in ref) return ref.name || (ref.relPath.split("/").pop() ?? ref.relPath).replace(/\.(md|xmind)$/i, "");
  return ref.title || ref.id;
}

const sameYear = (d: Date) => d.getFullYear() === new Date().getFullYear();

// made once, with the editor's code: a formatter costs far more to make than to use, too much for
// the frame of a change
const FORMATS = {
  md: new Intl.DateTimeFormat(undefined, { month: "short", day: "numeric" }),
  ymd: new Intl.DateTimeFormat(undefined, { year: "numeric", month: "short", day: "numeric" }),
  dt: new Intl.DateTimeFormat(undefined, { dateStyle: "short", timeStyle: "short" }),
};

/** A due date as a short local date, with the year only when it is not this year's. */
export function shortDue(iso: string): string {
  const d = /^\d{4}-\d{2}-\d{2}$/.test(iso) ? new Date(`${iso}T00:00:00`) : new Date(iso);
  if (Number.isNaN(d.getTime())) return iso;
  return (sameYear(d) ? FORMATS.md : FORMATS.ymd).format(d);
}

function lookOf(t: Topic, done: boolean): CSSProperties {
  const style: CSSProperties = {};
  if (t.fill) style.background = t.fill;
  const color = t.textColor ?? contrastText(t.fill);
  if (color) style.color = color;
  const border = t.borderColor ?? t.fill;
  if (border) style.borderColor = border;
  if (t.borderStyle === "none") style.borderWidth = 0;
  else if (t.borderStyle) {
    style.borderStyle = t.borderStyle;
    style.borderWidth = t.borderWidth ?? 2;
  } else if (t.borderWidth) style.borderWidth = t.borderWidth;
  const ts = t.textStyle ?? [];
  if (ts.includes("bold")) style.fontWeight = 700;
  if (ts.includes("italic")) style.fontStyle = "italic";
  const lines = [ts.includes("underline") && "underline", done && "line-through"].filter(Boolean);
  if (lines.length) style.textDecoration = lines.join(" ");
  return style;
}

const FOLD_SIDE = { right: "right", left: "left", down: "down", radial: "right" } as const;

function MindmapTopicView({ placed, selected, draft, done, dragging, drop, analyzing, editable, dues, on }: MindmapTopicProps) {
  const { t } = useI18n();
  const { topic } = placed;
  const ref = useRef<HTMLDivElement>(null);
  const editing = draft !== null;
  // measured when what it shows changes; the stage places it (a move alone draws nothing again)
  useLayoutEffect(() => {
    const el = ref.current;
    if (el) on.measured(topic.id, el.offsetWidth, el.offsetHeight);
  }, [topic, draft, done, dues, editable, on]);
  const task = taskOf(topic.title);
  const label = task ? task.label : topic.title;
  const Icon = topicIcon(topic.icon);
  const prio = topicPriority(topic);
  const others = (topic.markers ?? []).filter((m) => !/^priority-\d$/.test(m));
  const root = placed.parentId === null;
  const cls = [
    "orv-mm__node",
    root && "orv-mm__node--root",
    done && "orv-mm__node--done",
    selected && "orv-mm__node--sel",
    dragging && "orv-mm__node--dragging",
    drop && "orv-mm__node--drop",
    analyzing && "orv-mm__node--analyzing",
  ]
    .filter(Boolean)
    .join(" ");
  const stop = (e: { stopPropagation(): void }) => e.stopPropagation();
  return (
    <div ref={ref} className={cls} data-topic-id={topic.id} style={lookOf(topic, done)}>
      <div className="orv-mm__row">
        {task && (
          <input
            type="checkbox"
            className="orv-mm__check"
            checked={task.checked}
            disabled={!editable}
            onPointerDown={stop}
            onChange={() => on.toggleTask(topic.id)}
          />
        )}
        {prio !== null && <span className={`orv-mm__marker orv-mm__marker--prio-${prio}`}>{prio}</span>}
        {others.map((m) => (
          <span key={m} className="orv-mm__marker" title={m} />
        ))}
        {Icon && <Icon className="orv-mm__icon" aria-hidden="true" />}
        {editing ? (
          <textarea
            className="orv-mm__field"
            autoFocus
            rows={1}
            value={draft}
            aria-label={t("file.mindmap.rename")}
            onPointerDown={stop}
            onChange={(e) => on.draft(e.target.value)}
            onFocus={(e) => e.currentTarget.setSelectionRange(e.currentTarget.value.length, e.currentTarget.value.length)}
            onBlur={() => on.commitEdit()}
            onKeyDown={(e) => {
              e.stopPropagation();
              if (e.key === "Enter" && !e.shiftKey && !e.nativeEvent.isComposing) {
                e.preventDefault();
                on.commitEdit();
              } else if (e.key === "Escape") {
                e.preventDefault();
                on.cancelEdit();
              }
            }}
          />
        ) : (
          <span className={label ? "orv-mm__label" : "orv-mm__label orv-mm__label--empty"}>{label || t("file.mindmap.emptyTopic")}</span>
        )}
        {topic.note && (
          <span className="orv-mm__memo" title={topic.note} aria-label={t("file.mindmap.hasNote")}>
            <MemoIcon aria-hidden="true" />
          </span>
        )}
        {(topic.comments?.length ?? 0) > 0 && (
          <span className="orv-mm__comments" title={t("file.mindmap.comments.count", { count: topic.comments!.length })}>
            <CommentIcon aria-hidden="true" />
            {topic.comments!.length}
          </span>
        )}
        {(topic.refs ?? []).map((r, i) => {
          const RefIcon = REF_ICONS[r.kind];
          return (
            <button
              key={i}
              type="button"
              className={`orv-mm__ref orv-mm__ref--${r.kind}`}
              title={refLabel(r)}
              aria-label={refLabel(r)}
              onPointerDown={stop}
              onClick={() => on.openRef(r)}
            >
              <RefIcon aria-hidden="true" />
            </button>
          );
        })}
      </div>
      {dues.length > 0 && (
        <div className="orv-mm__dues">
          {dues.map((d, i) => (
            <span key={i} className="orv-mm__due">
              {shortDue(d)}
            </span>
          ))}
        </div>
      )}
      {topic.children.length > 0 && (
        <button
          type="button"
          className={`orv-mm__fold orv-mm__fold--${FOLD_SIDE[root && placed.side === "radial" ? "right" : placed.side]}`}
          aria-label={t(topic.collapsed ? "file.mindmap.expand" : "file.mindmap.collapse")}
          aria-expanded={!topic.collapsed}
          onPointerDown={stop}
          onClick={() => on.toggleFold(topic.id)}
        >
          {topic.collapsed ? "+" : "−"}
        </button>
      )}
    </div>
  );
}

const samePlace = (a: Placed, b: Placed) => a.topic === b.topic && a.side === b.side && a.parentId === b.parentId;
const sameDues = (a: readonly string[], b: readonly string[]) => a.length === b.length && a.every((d, i) => d === b[i]);

/** Drawn again only when what it shows changed: a new layout alone makes new placements of the same topics. */
export const MindmapTopic = memo(
  MindmapTopicView,
  (a, b) =>
    samePlace(a.placed, b.placed) &&
    a.selected === b.selected &&
    a.draft === b.draft &&
    a.done === b.done &&
    a.dragging === b.dragging &&
    a.drop === b.drop &&
    a.analyzing === b.analyzing &&
    a.editable === b.editable &&
    a.on === b.on &&
    sameDues(a.dues, b.dues),
);

const shortTime = (iso: string) => {
  const d = new Date(iso);
  return Number.isNaN(d.getTime()) ? iso : FORMATS.dt.format(d);
};

/** "Created …" and "Modified …" under the selected topic. */
export function TopicTimes({ placed }: { placed: Placed }) {
  const { t } = useI18n();
  const { topic } = placed;
  if (!topic.createdAt && !topic.updatedAt) return null;
  return (
    <div className="orv-mm__times" style={{ transform: `translate(${placed.x}px, ${placed.y + placed.h + 4}px)` }}>
      {topic.createdAt && <div>{t("file.mindmap.timestamps.created", { time: shortTime(topic.createdAt) })}</div>}
      {topic.updatedAt && <div>{t("file.mindmap.timestamps.updated", { time: shortTime(topic.updatedAt) })}</div>}
    </div>
  );
}
