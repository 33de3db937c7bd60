"use client";

import type { PointerEvent as ReactPointerEvent } from "react";

export interface ResizeHandleProps {
  /** "left": the width is the pointer's x; "right": the window width minus the pointer's x. */
  side: "left" | "right";
  /** Receives the raw width on every move; the caller clamps and stores it. */
  onResize(width: number): void;
}

/** A column separator that resizes the panel beside it while dragged. */
export function ResizeHandle({ side, onResize }: ResizeHandleProps) {
  const start = (e: ReactPointerEvent) => {
    if (e.button !== 0) return;
    e.preventDefault();
    const body = document.body.style;
    const kept = { cursor: body.cursor, userSelect: body.userSelect };
    body.cursor = "col-resize";
    body.userSelect = "none";
    const move = (ev: PointerEvent) => onResize(side === "left" ? ev.clientX : window.innerWidth - ev.clientX);
    const stop = () => {
      body.cursor = kept.cursor;
      body.userSelect = kept.userSelect;
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", stop);
      window.removeEventListener("pointercancel", stop);
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", stop);
    window.addEventListener("pointercancel", stop);
  };
  return (
    <div
      className={side === "left" ? "orv-resize" : "orv-resize orv-resize--right"}
      role="separator"
      aria-orientation="vertical"
      onPointerDown={start}
    />
  );
}
