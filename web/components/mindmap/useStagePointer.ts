import { type PointerEvent, useRef, useState } from "react";

import { dropTarget, findTopic, type Point, type Viewport, walkTopics, zoomViewport } from "@/lib/mindmap";

import type { MindmapEditorModel } from "./useMindmapEditor";

/** A topic dragged past the slop: where the ghost is (stage pixels) and the drop target under it. */
export interface TopicDrag {
  id: string;
  label: string;
  at: Point;
  target: string | null;
}

interface Press {
  id: number;
  start: Point;
  topic: string | null;
  from: Viewport;
  dragging: boolean;
  /** The dragged topic's subtree: never a drop target. */
  inside: Set<string> | null;
}

/** More than this many pixels (across plus down) make a press on a topic a drag. */
export const DRAG_SLOP = 5;

const topicAt = (x: number, y: number): string | null =>
  (document.elementFromPoint(x, y)?.closest("[data-topic-id]") as HTMLElement | null)?.dataset.topicId ?? null;

/** Presses on the stage: a topic selects (and, past the slop, drags to a new parent); the empty stage pans; two pointers pinch. */
export function useStagePointer(m: MindmapEditorModel) {
  const press = useRef<Press | null>(null);
  const pointers = useRef(new Map<number, Point>());
  const pinch = useRef<{ dist: number; mid: Point; from: Viewport } | null>(null);
  const [drag, setDrag] = useState<TopicDrag | null>(null);
  const model = useRef(m);
  model.current = m;

  const local = (e: { clientX: number; clientY: number; currentTarget: Element }): Point => {
    const box = e.currentTarget.getBoundingClientRect();
    return { x: e.clientX - box.left, y: e.clientY - box.top };
  };
  const pair = () => {
    const [a, b] = [...pointers.current.values()];
    return { dist: Math.hypot(a.x - b.x, a.y - b.y), mid: { x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 } };
  };

  const onPointerDown = (e: PointerEvent<HTMLElement>) => {
    const m = model.current;
    if (e.button !== 0) return;
    if ((e.target as Element).closest("button, input, textarea, select, .orv-mm__toolbar, .orv-mm__sheets, .orv-mm__fnote")) return;
    // a press elsewhere ends the title being edited, as leaving the field does
    if (m.editing) m.commitEdit();
    pointers.current.set(e.pointerId, local(e));
    e.currentTarget.focus({ preventScroll: true });
    if (pointers.current.size === 2) {
      press.current = null;
      setDrag(null);
      pinch.current = { ...pair(), from: m.viewport.view };
      return;
    }
    const topic = ((e.target as Element).closest("[data-topic-id]") as HTMLElement | null)?.dataset.topicId ?? null;
    // a note waiting to be linked takes the topic pressed
    if (topic && m.notes.linkTo(topic)) return;
    m.notes.select(null);
    m.select(topic);
    press.current = { id: e.pointerId, start: local(e), topic, from: m.viewport.view, dragging: false, inside: null };
  };

  const onPointerMove = (e: PointerEvent<HTMLElement>) => {
    if (!pointers.current.has(e.pointerId)) return;
    const at = local(e);
    pointers.current.set(e.pointerId, at);
    const m = model.current;
    const pin = pinch.current;
    if (pin && pointers.current.size === 2) {
      const now = pair();
      const zoomed = zoomViewport(pin.from, pin.mid, now.dist / Math.max(1, pin.dist));
      m.viewport.setView({ ...zoomed, x: zoomed.x + now.mid.x - pin.mid.x, y: zoomed.y + now.mid.y - pin.mid.y });
      return;
    }
    const p = press.current;
    if (!p || p.id !== e.pointerId) return;
    const dx = at.x - p.start.x;
    const dy = at.y - p.start.y;
    if (!p.topic) {
      m.viewport.setView({ ...p.from, x: p.from.x + dx, y: p.from.y + dy });
      return;
    }
    if (!m.editable || p.topic === m.sheet.root.id) return;
    if (!p.dragging) {
      if (Math.abs(dx) + Math.abs(dy) <= DRAG_SLOP) return;
      const t = findTopic(m.sheet.root, p.topic);
      if (!t) return;
      p.dragging = true;
      p.inside = new Set([...walkTopics(t)].map((x) => x.id));
      e.currentTarget.setPointerCapture?.(e.pointerId);
    }
    const t = findTopic(m.sheet.root, p.topic);
    const target = dropTarget(topicAt(e.clientX, e.clientY), p.inside!, m.layout.byId);
    setDrag({ id: p.topic, label: t?.title ?? "", at, target });
  };

  const end = (e: PointerEvent<HTMLElement>, drop: boolean) => {
    pointers.current.delete(e.pointerId);
    if (pointers.current.size < 2) pinch.current = null;
    const p = press.current;
    if (!p || p.id !== e.pointerId) return;
    press.current = null;
    setDrag(null);
    if (!drop || !p.dragging || !p.topic) return;
    const target = dropTarget(topicAt(e.clientX, e.clientY), p.inside!, model.current.layout.byId);
    if (target) model.current.moveInto(p.topic, target);
  };

  return {
    drag,
    handlers: {
      onPointerDown,
      onPointerMove,
      onPointerUp: (e: PointerEvent<HTMLElement>) => end(e, true),
      onPointerCancel: (e: PointerEvent<HTMLElement>) => end(e, false),
    },
  };
}
