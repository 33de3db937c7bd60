import { type PointerEvent, useRef, useState } from "react";

import type { CanvasView } from "@/lib/viewers";

/** A node being dragged: how far the pointer has moved, in stage pixels. */
export interface NodeDrag {
  id: string;
  dx: number;
  dy: number;
}

interface Press {
  pointerId: number;
  startX: number;
  startY: number;
  /** The node pressed, or null for a pan of the empty stage. */
  node: string | null;
  from: CanvasView;
  moved: boolean;
}

export interface CanvasPointerOptions {
  editable: boolean;
  /** A text is being edited: the stage neither pans nor drags. */
  editing: boolean;
  view: CanvasView;
  setView(view: CanvasView): void;
  select(id: string | null): void;
  /** The pointer let go of node `id` after moving it (dx, dy) stage pixels. */
  drop(id: string, dx: number, dy: number): void;
}

/** More than this many pixels of pointer travel make a press a drag. */
const DRAG_SLOP = 1;

/** Pressing the empty stage pans it and clears the selection; pressing a node (editable files) selects it and drags it. */
export function useCanvasPointer({ editable, editing, view, setView, select, drop }: CanvasPointerOptions) {
  const press = useRef<Press | null>(null);
  const [drag, setDrag] = useState<NodeDrag | null>(null);
  /** The last press moved: the click that ends it does not follow a link. */
  const dragged = useRef(false);

  const onPointerDown = (e: PointerEvent<HTMLElement>) => {
    if (e.button !== 0 || editing) return;
    const target = e.target as Element;
    if (target.closest(".orv-canvas__toolbar, textarea")) return;
    const nodeEl = editable ? target.closest<HTMLElement>("[data-node-id]") : null;
    const node = nodeEl?.dataset.nodeId ?? null;
    select(node);
    dragged.current = false;
    press.current = { pointerId: e.pointerId, startX: e.clientX, startY: e.clientY, node, from: view, moved: false };
  };

  const onPointerMove = (e: PointerEvent<HTMLElement>) => {
    const p = press.current;
    if (!p || p.pointerId !== e.pointerId) return;
    const dx = e.clientX - p.startX;
    const dy = e.clientY - p.startY;
    if (!p.moved) {
      if (Math.hypot(dx, dy) <= DRAG_SLOP) return;
      p.moved = true;
      // held from the first move on, not the press, so that a plain click still reaches a link
      e.currentTarget.setPointerCapture?.(e.pointerId);
    }
    if (p.node) setDrag({ id: p.node, dx, dy });
    else setView({ ...p.from, x: p.from.x + dx, y: p.from.y + dy });
  };

  const onPointerUp = (e: PointerEvent<HTMLElement>) => {
    const p = press.current;
    if (!p || p.pointerId !== e.pointerId) return;
    press.current = null;
    dragged.current = p.moved;
    setDrag(null);
    if (p.node && p.moved) drop(p.node, e.clientX - p.startX, e.clientY - p.startY);
  };

  const onPointerCancel = (e: PointerEvent<HTMLElement>) => {
    if (press.current?.pointerId !== e.pointerId) return;
    press.current = null;
    setDrag(null);
  };

  /** Keeps a link from opening at the end of a drag. */
  const onClickCapture = (e: { preventDefault(): void }) => {
    if (dragged.current) e.preventDefault();
    dragged.current = false;
  };

  return { drag, handlers: { onPointerDown, onPointerMove, onPointerUp, onPointerCancel, onClickCapture } };
}
