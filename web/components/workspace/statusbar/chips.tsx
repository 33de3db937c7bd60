"use client";
// The status bar's chip primitive, which the features' items draw with: a span, or a button
// when it opens something.
import type { ReactNode } from "react";

export function StatusChip({
  className,
  title,
  label,
  onClick,
  active,
  children,
}: {
  className: string;
  title?: string;
  label?: string;
  onClick?: () => void;
  active?: boolean;
  children: ReactNode;
}) {
  const cls = `orv-statusbar__chip ${className}${active ? " orv-statusbar__chip--active" : ""}`;
  if (!onClick) {
    return (
      <span className={cls} title={title} aria-label={label}>
        {children}
      </span>
    );
  }
  return (
    <button type="button" className={cls} title={title} aria-label={label} aria-pressed={active} onClick={onClick}>
      {children}
    </button>
  );
}
