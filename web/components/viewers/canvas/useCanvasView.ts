import { type RefObject, useCallback, useEffect, useRef, useState } from "react";

import { type CanvasNode, type CanvasSize, type CanvasView, fitCanvas, zoomCanvasAt } from "@/lib/viewers";

export interface CanvasViewState {
  view: CanvasView;
  setView(view: CanvasView | ((v: CanvasView) => CanvasView)): void;
  /** Shows every node (the "Fit" button). */
  fit(): void;
  /** The stage's size now. */
  stageSize(): CanvasSize;
}

const sizeOf = (el: HTMLElement | null): CanvasSize => ({ width: el?.clientWidth ?? 0, height: el?.clientHeight ?? 0 });

/** The view over the board: fitted once the stage first has a size, zoomed by the wheel at the pointer. */
export function useCanvasView(stageRef: RefObject<HTMLElement | null>, nodes: readonly CanvasNode[]): CanvasViewState {
  const [view, setView] = useState<CanvasView>({ x: 0, y: 0, scale: 1 });
  const nodesRef = useRef(nodes);
  nodesRef.current = nodes;

  const stageSize = useCallback(() => sizeOf(stageRef.current), [stageRef]);
  const fit = useCallback(() => setView(fitCanvas(nodesRef.current, sizeOf(stageRef.current))), [stageRef]);

  useEffect(() => {
    const stage = stageRef.current;
    if (!stage) return;
    let fitted = false;
    const fitOnce = () => {
      const size = sizeOf(stage);
      if (fitted || size.width === 0 || size.height === 0) return;
      fitted = true;
      setView(fitCanvas(nodesRef.current, size));
    };
    fitOnce();
    const observer = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(fitOnce);
    observer?.observe(stage);
    // the page must not scroll under the wheel, so the listener is not passive
    const onWheel = (e: WheelEvent) => {
      if (e.deltaY === 0) return;
      e.preventDefault();
      const box = stage.getBoundingClientRect();
      const pointer = { x: e.clientX - box.left, y: e.clientY - box.top };
      setView((v) => zoomCanvasAt(v, pointer, e.deltaY));
    };
    stage.addEventListener("wheel", onWheel, { passive: false });
    return () => {
      observer?.disconnect();
      stage.removeEventListener("wheel", onWheel);
    };
  }, [stageRef]);

  return { view, setView, fit, stageSize };
}
