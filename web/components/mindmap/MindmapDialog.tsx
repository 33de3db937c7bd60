"use client";
// The editor's dialogs: a panel over an overlay; Escape or a press on the overlay closes it (the
// caller says what each does).
import { type ReactNode, useEffect, useRef } from "react";

export function MindmapDialog({
  title,
  className,
  onEscape,
  onOverlay,
  children,
}: {
  title: string;
  className?: string;
  onEscape(): void;
  onOverlay(): void;
  children: ReactNode;
}) {
  const panel = useRef<HTMLDivElement>(null);
  const escape = useRef(onEscape);
  escape.current = onEscape;
  useEffect(() => {
    const key = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      e.preventDefault();
      e.stopPropagation();
      escape.current();
    };
    window.addEventListener("keydown", key, true);
    return () => window.removeEventListener("keydown", key, true);
  }, []);
  return (
    <div className="orv-mm__overlay" onPointerDown={(e) => e.target === e.currentTarget && onOverlay()}>
      <div ref={panel} className={`orv-mm__dialog ${className ?? ""}`} role="dialog" aria-modal="true" aria-label={title}>
        <div className="orv-mm__dialog-title">{title}</div>
        {children}
      </div>
    </div>
  );
}
