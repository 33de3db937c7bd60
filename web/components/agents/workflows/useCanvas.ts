// The workflow canvas's gestures and keys: dragging boxes (positions held here while the pointer
// moves, handed over once on release), dragging a box's ● onto another box to connect them,
// panning the empty space, double-clicking it to add a step, zoom (buttons, keys, Ctrl+wheel) and
// fit; Delete removes the selection, the arrow keys nudge the selected box.
import { type KeyboardEvent, type PointerEvent, type RefObject, useCallback, useEffect, useRef, useState } from "react";

import { type Layout, type Point, NODE_H, NODE_W, bounds } from "./chartEdits";

export interface View {
  tx: number;
  ty: number;
  zoom: number;
}

export type Selection = { kind: "node"; id: string } | { kind: "edge"; index: number } | null;

type Drag =
  | { kind: "move"; id: string; grab: Point; moved: boolean }
  | { kind: "connect"; from: string }
  | { kind: "pan"; client: Point; start: View };

export interface CanvasActions {
  /** The box under a point of the drawing, if any. */
  nodeAt(p: Point): string | null;
  moved(id: string, to: Point): void;
  connected(from: string, to: string): void;
  added(at: Point): void;
  removed(selection: NonNullable<Selection>): void;
}

export const MIN_ZOOM = 0.2;
export const MAX_ZOOM = 2.5;
const clampZoom = (z: number) => Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, z));
/** The drawing's size when the element reports none (not laid out yet, or no layout at all). */
const FALLBACK = { w: 800, h: 480 };

export function useCanvas(svg: RefObject<SVGSVGElement | null>, pos: Layout, actions: CanvasActions, fitKey: string) {
  const [view, setView] = useState<View>({ tx: 0, ty: 0, zoom: 1 });
  const [selection, setSelection] = useState<Selection>(null);
  const [dragAt, setDragAt] = useState<{ id: string; at: Point } | null>(null);
  const [line, setLine] = useState<{ from: string; to: Point } | null>(null);
  const drag = useRef<Drag | null>(null);
  const viewRef = useRef(view);
  viewRef.current = view;
  const posRef = useRef(pos);
  posRef.current = pos;
  const actionsRef = useRef(actions);
  actionsRef.current = actions;

  const size = useCallback(() => {
    const el = svg.current;
    const w = el?.clientWidth || FALLBACK.w;
    const h = el?.clientHeight || FALLBACK.h;
    return { w, h };
  }, [svg]);

  /** A pointer's place in the drawing. */
  const toWorld = useCallback(
    (clientX: number, clientY: number): Point => {
      const rect = svg.current?.getBoundingClientRect();
      const v = viewRef.current;
      return { x: (clientX - (rect?.left ?? 0) - v.tx) / v.zoom, y: (clientY - (rect?.top ?? 0) - v.ty) / v.zoom };
    },
    [svg],
  );

  const fit = useCallback(() => {
    const b = bounds(posRef.current);
    const { w, h } = size();
    if (!b) return setView({ tx: 0, ty: 0, zoom: 1 });
    const zoom = clampZoom(Math.min((w - 48) / b.w, (h - 48) / b.h, 1.5));
    setView({ zoom, tx: (w - b.w * zoom) / 2 - b.x * zoom, ty: (h - b.h * zoom) / 2 - b.y * zoom });
  }, [size]);

  /** Zooms by a factor about a point of the element (its centre by default). */
  const zoomBy = useCallback(
    (factor: number, about?: Point) => {
      const { w, h } = size();
      const c = about ?? { x: w / 2, y: h / 2 };
      setView((v) => {
        const zoom = clampZoom(v.zoom * factor);
        const k = zoom / v.zoom;
        return { zoom, tx: c.x - (c.x - v.tx) * k, ty: c.y - (c.y - v.ty) * k };
      });
    },
    [size],
  );

  // a new workflow (or the first drawing of one) is fitted into view
  useEffect(() => {
    fit();
    setSelection(null);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [fitKey]);

  // Ctrl+wheel zooms at the pointer (a listener that may cancel the page's own zoom and scroll)
  useEffect(() => {
    const el = svg.current;
    if (!el) return;
    const onWheel = (e: WheelEvent) => {
      if (!e.ctrlKey && !e.metaKey) return;
      e.preventDefault();
      const rect = el.getBoundingClientRect();
      zoomBy(e.deltaY < 0 ? 1.1 : 1 / 1.1, { x: e.clientX - rect.left, y: e.clientY - rect.top });
    };
    el.addEventListener("wheel", onWheel, { passive: false });
    return () => el.removeEventListener("wheel", onWheel);
  }, [svg, zoomBy]);

  const capture = (e: PointerEvent) => {
    try {
      svg.current?.setPointerCapture?.(e.pointerId);
    } catch {
      // a synthetic event without a live pointer
    }
  };

  const onNodeDown = useCallback(
    (id: string, e: PointerEvent) => {
      if (e.button !== undefined && e.button !== 0) return;
      e.stopPropagation();
      const at = posRef.current[id];
      const p = toWorld(e.clientX, e.clientY);
      drag.current = { kind: "move", id, grab: { x: p.x - (at?.x ?? 0), y: p.y - (at?.y ?? 0) }, moved: false };
      setSelection({ kind: "node", id });
      capture(e);
    },
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [toWorld],
  );

  const onHandleDown = useCallback(
    (id: string, e: PointerEvent) => {
      if (e.button !== undefined && e.button !== 0) return;
      e.stopPropagation();
      drag.current = { kind: "connect", from: id };
      setLine({ from: id, to: toWorld(e.clientX, e.clientY) });
      capture(e);
    },
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [toWorld],
  );

  const onEdgeDown = useCallback((index: number, e: PointerEvent) => {
    e.stopPropagation();
    setSelection({ kind: "edge", index });
  }, []);

  const onBackgroundDown = (e: PointerEvent) => {
    if (e.button !== undefined && e.button !== 0) return;
    drag.current = { kind: "pan", client: { x: e.clientX, y: e.clientY }, start: viewRef.current };
    setSelection(null);
    capture(e);
  };

  const onPointerMove = (e: PointerEvent) => {
    const d = drag.current;
    if (!d) return;
    if (d.kind === "move") {
      const p = toWorld(e.clientX, e.clientY);
      d.moved = true;
      setDragAt({ id: d.id, at: { x: p.x - d.grab.x, y: p.y - d.grab.y } });
    } else if (d.kind === "connect") {
      setLine({ from: d.from, to: toWorld(e.clientX, e.clientY) });
    } else {
      setView({ ...d.start, tx: d.start.tx + e.clientX - d.client.x, ty: d.start.ty + e.clientY - d.client.y });
    }
  };

  const onPointerUp = (e: PointerEvent) => {
    const d = drag.current;
    drag.current = null;
    if (!d) return;
    if (d.kind === "move") {
      if (d.moved) {
        const p = toWorld(e.clientX, e.clientY);
        actionsRef.current.moved(d.id, { x: p.x - d.grab.x, y: p.y - d.grab.y });
      }
      setDragAt(null);
    } else if (d.kind === "connect") {
      setLine(null);
      const target = actionsRef.current.nodeAt(toWorld(e.clientX, e.clientY));
      if (target && target !== d.from) actionsRef.current.connected(d.from, target);
    }
  };

  const onDoubleClick = (e: { clientX: number; clientY: number }) => {
    const p = toWorld(e.clientX, e.clientY);
    if (actionsRef.current.nodeAt(p)) return;
    actionsRef.current.added({ x: p.x - NODE_W / 2, y: p.y - NODE_H / 2 });
  };

  const onKeyDown = (e: KeyboardEvent) => {
    const target = e.target as HTMLElement;
    if (target !== (svg.current as unknown as HTMLElement)) return;
    if ((e.key === "Delete" || e.key === "Backspace") && selection) {
      e.preventDefault();
      actionsRef.current.removed(selection);
      setSelection(null);
    } else if (e.key === "Escape") {
      setSelection(null);
    } else if (e.key === "+" || e.key === "=") {
      zoomBy(1.2);
    } else if (e.key === "-") {
      zoomBy(1 / 1.2);
    } else if (e.key === "0") {
      fit();
    } else if (selection?.kind === "node" && e.key.startsWith("Arrow")) {
      e.preventDefault();
      const step = e.shiftKey ? 40 : 10;
      const at = posRef.current[selection.id];
      if (!at) return;
      const dx = e.key === "ArrowLeft" ? -step : e.key === "ArrowRight" ? step : 0;
      const dy = e.key === "ArrowUp" ? -step : e.key === "ArrowDown" ? step : 0;
      actionsRef.current.moved(selection.id, { x: at.x + dx, y: at.y + dy });
    }
  };

  return {
    view,
    selection,
    setSelection,
    dragAt,
    line,
    fit,
    zoomBy,
    handlers: { onNodeDown, onHandleDown, onEdgeDown, onBackgroundDown, onPointerMove, onPointerUp, onDoubleClick, onKeyDown },
  };
}
