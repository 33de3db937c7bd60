import type { MouseEvent, ReactNode } from "react";

export interface IconButtonProps {
  /** What the button does: read out by screen readers and, unless `title` says otherwise, shown on hover. */
  label: string;
  /** The hover text where it differs from the label. */
  title?: string;
  /** The classes that place the button and draw its icon. */
  className: string;
  disabled?: boolean;
  /** Keeps the click from reaching the row or item that the button sits on. */
  stopPropagation?: boolean;
  onClick(e: MouseEvent<HTMLButtonElement>): void;
  /** What the button shows besides the icon its classes draw (usually nothing). */
  children?: ReactNode;
}

/** A small button drawn as an icon; its label names it for screen readers and on hover. */
export function IconButton({ label, title, className, disabled, stopPropagation, onClick, children }: IconButtonProps) {
  return (
    <button
      type="button"
      className={className}
      aria-label={label}
      title={title ?? label}
      disabled={disabled}
      onClick={(e) => {
        if (stopPropagation) e.stopPropagation();
        onClick(e);
      }}
    >
      {children}
    </button>
  );
}
