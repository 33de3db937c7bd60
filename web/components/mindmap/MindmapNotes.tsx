"use client";
// The active sheet's floating notes on the stage: each dragged after 5 pixels, edited on a
// double-click, joined by a line to the topic it is linked to; the selected one offers linking,
// unlinking and deleting.
import { type PointerEvent, useRef, useState } from "react";

import { useI18n } from "@/lib/i18n";
import { borderPoint, type FloatingNote, type SheetLayout } from "@/lib/mindmap";

import { DRAG_SLOP } from "./useStagePointer";
import type { MindmapEditorModel } from "./useMindmapEditor";

const NOTE_W = 180;
const NOTE_H = 48;
const boxOf = (n: FloatingNote, at?: { x: number; y: number }) => ({ x: at?.x ?? n.x, y: at?.y ?? n.y, w: n.w ?? NOTE_W, h: NOTE_H });

function NoteLines({
  notes,
  layout,
  moving,
}: {
  notes: readonly FloatingNote[];
  layout: SheetLayout;
  moving: { id: string; x: number; y: number } | null;
}) {
  const lines = notes.flatMap((n) => {
    const topic = n.attachedTo ? layout.byId.get(n.attachedTo) : undefined;
    if (!topic) return [];
    const box = boxOf(n, moving?.id === n.id ? moving : undefined);
    const a = borderPoint(box, { x: topic.x + topic.w / 2, y: topic.y + topic.h / 2 });
    const b = borderPoint(topic, { x: box.x + box.w / 2, y: box.y + box.h / 2 });
    return [`M${a.x} ${a.y}L${b.x} ${b.y}`];
  });
  if (lines.length === 0) return null;
  return (
    <svg className="orv-mm__links orv-mm__notelinks" aria-hidden="true">
      <path className="orv-mm__notelink" d={lines.join(" ")} />
    </svg>
  );
}

export function MindmapNotes({ model: m }: { model: MindmapEditorModel }) {
  const { t } = useI18n();
  const n = m.notes;
  const notes = m.sheet.notes ?? [];
  const press = useRef<{ id: string; start: { x: number; y: number }; from: { x: number; y: number }; dragging: boolean } | null>(null);
  const [moving, setMoving] = useState<{ id: string; x: number; y: number } | null>(null);
  const scale = m.viewport.view.scale;

  const down = (e: PointerEvent<HTMLElement>, note: FloatingNote) => {
    if (e.button !== 0 || (e.target as Element).closest("button, textarea")) return;
    e.stopPropagation();
    (e.currentTarget.closest(".orv-mm__stage") as HTMLElement | null)?.focus({ preventScroll: true });
    m.select(null);
    n.select(note.id);
    if (!m.editable) return;
    press.current = { id: note.id, start: { x: e.clientX, y: e.clientY }, from: { x: note.x, y: note.y }, dragging: false };
    e.currentTarget.setPointerCapture?.(e.pointerId);
  };
  const moveTo = (e: PointerEvent<HTMLElement>) => {
    const p = press.current;
    if (!p) return;
    const dx = e.clientX - p.start.x;
    const dy = e.clientY - p.start.y;
    if (!p.dragging && Math.abs(dx) + Math.abs(dy) <= DRAG_SLOP) return;
    p.dragging = true;
    setMoving({ id: p.id, x: Math.round(p.from.x + dx / scale), y: Math.round(p.from.y + dy / scale) });
  };
  const up = (e: PointerEvent<HTMLElement>) => {
    const p = press.current;
    press.current = null;
    if (!p?.dragging) return;
    n.move(p.id, p.from.x + (e.clientX - p.start.x) / scale, p.from.y + (e.clientY - p.start.y) / scale);
    setMoving(null);
  };

  return (
    <>
      <NoteLines notes={notes} layout={m.layout} moving={moving} />
      {notes.map((note) => {
        const at = moving?.id === note.id ? moving : note;
        const editing = n.editing?.id === note.id ? n.editing : null;
        const selected = n.selected === note.id;
        return (
          <div
            key={note.id}
            className={`orv-mm__fnote${selected ? " orv-mm__fnote--sel" : ""}`}
            data-note-id={note.id}
            style={{ transform: `translate(${at.x}px, ${at.y}px)`, width: note.w ?? NOTE_W, ...(note.color ? { background: note.color } : {}) }}
            onPointerDown={(e) => down(e, note)}
            onPointerMove={moveTo}
            onPointerUp={up}
            onPointerCancel={() => {
              press.current = null;
              setMoving(null);
            }}
            onDoubleClick={(e) => {
              e.stopPropagation();
              n.startEdit(note.id);
            }}
          >
            {editing ? (
              <textarea
                className="orv-mm__fnote-field"
                autoFocus
                value={editing.draft}
                placeholder={t("file.mindmap.notePlaceholder")}
                aria-label={t("file.mindmap.note")}
                onPointerDown={(e) => e.stopPropagation()}
                onChange={(e) => n.setDraft(e.target.value)}
                onBlur={n.commitEdit}
                onKeyDown={(e) => {
                  e.stopPropagation();
                  if (e.key === "Enter" && (e.metaKey || e.ctrlKey)) {
                    e.preventDefault();
                    n.commitEdit();
                  } else if (e.key === "Escape") {
                    e.preventDefault();
                    n.cancelEdit();
                  }
                }}
              />
            ) : (
              <div className="orv-mm__fnote-text">{note.text || t("file.mindmap.notePlaceholder")}</div>
            )}
            {selected && m.editable && !editing && (
              <div className="orv-mm__fnote-bar" onPointerDown={(e) => e.stopPropagation()}>
                {note.attachedTo ? (
                  <button type="button" onClick={() => n.unlink(note.id)}>
                    {t("file.mindmap.noteUnlink")}
                  </button>
                ) : (
                  <button type="button" onClick={() => n.startLink(note.id)}>
                    {t(n.linking === note.id ? "file.mindmap.noteLinkHint" : "file.mindmap.noteLink")}
                  </button>
                )}
                <button type="button" onClick={() => n.remove(note.id)}>
                  {t("file.mindmap.noteDelete")}
                </button>
              </div>
            )}
          </div>
        );
      })}
    </>
  );
}
