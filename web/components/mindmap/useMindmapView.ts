import { type RefObject, useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";

import { type Box, fitViewport, type Viewport, wheelFactor, zoomViewport } from "@/lib/mindmap";

export interface MindmapView {
  view: Viewport;
  setView(v: Viewport | ((v: Viewport) => Viewport)): void;
  fit(box: Box): void;
  /** Multiplies the scale around the stage's centre. */
  zoomBy(factor: number): void;
  /** Back to 100 % around the stage's centre. */
  resetZoom(): void;
  stageSize(): { width: number; height: number };
  /** The stage's size as last observed; null before the stage is there. */
  size: { width: number; height: number } | null;
}

const sizeOf = (el: HTMLElement | null) => ({ width: el?.clientWidth ?? 0, height: el?.clientHeight ?? 0 });

/** Pan and zoom over the stage; the wheel zooms around the pointer (with Control, as a touchpad pinch sends it, smoothly). */
export function useMindmapView(stageRef: RefObject<HTMLElement | null>): MindmapView {
  const [view, setViewState] = useState<Viewport>({ x: 0, y: 0, scale: 1 });
  const viewRef = useRef(view);
  viewRef.current = view;
  const setView = useCallback((v: Viewport | ((v: Viewport) => Viewport)) => {
    setViewState((old) => {
      const next = typeof v === "function" ? v(old) : v;
      viewRef.current = next;
      return next;
    });
  }, []);
  const stageSize = useCallback(() => sizeOf(stageRef.current), [stageRef]);
  const [size, setSize] = useState<{ width: number; height: number } | null>(null);
  // known before the first paint, so that the first frame draws only what the stage shows
  useLayoutEffect(() => {
    const stage = stageRef.current;
    if (!stage) return;
    const update = () =>
      setSize((old) => {
        const now = sizeOf(stage);
        return old && old.width === now.width && old.height === now.height ? old : now;
      });
    update();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(update);
    observer.observe(stage);
    return () => observer.disconnect();
  }, [stageRef]);
  const fit = useCallback((box: Box) => setView(fitViewport(box, sizeOf(stageRef.current))), [setView, stageRef]);
  const zoomBy = useCallback(
    (factor: number) => {
      const s = sizeOf(stageRef.current);
      setView((v) => zoomViewport(v, { x: s.width / 2, y: s.height / 2 }, factor));
    },
    [setView, stageRef],
  );
  const resetZoom = useCallback(() => {
    const s = sizeOf(stageRef.current);
    setView((v) => zoomViewport(v, { x: s.width / 2, y: s.height / 2 }, 1 / v.scale));
  }, [setView, stageRef]);

  useEffect(() => {
    const stage = stageRef.current;
    if (!stage) return;
    // not passive: neither the page nor the web view may zoom or scroll under the wheel
    const onWheel = (e: WheelEvent) => {
      e.preventDefault();
      const factor = wheelFactor(e.deltaY, e.ctrlKey);
      if (factor === 1) return;
      const box = stage.getBoundingClientRect();
      setView((v) => zoomViewport(v, { x: e.clientX - box.left, y: e.clientY - box.top }, factor));
    };
    stage.addEventListener("wheel", onWheel, { passive: false });
    return () => stage.removeEventListener("wheel", onWheel);
  }, [stageRef, setView]);

  return { view, setView, fit, zoomBy, resetZoom, stageSize, size };
}
