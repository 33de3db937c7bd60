"use client";

// What both palettes share: the overlay (a click on it closes, a click inside does not), a cmdk
// menu with its own filtering off and the selection wrapping at the ends, the input focused on
// open, and the window key listener by which the palette's own chord toggles it and Escape closes.
import { Command } from "cmdk";
import { type ReactNode, useEffect, useRef } from "react";

import { isApplePlatform, letterOf } from "@/lib/workspace";

import "./palette.css";

export interface PaletteShellProps {
  /** The chord's letter: Cmd/Ctrl + it (never with Alt) toggles the palette. */
  letter: "k" | "o";
  /** Whether Shift must be up for the chord. */
  noShift?: boolean;
  open: boolean;
  onOpenChange(open: boolean): void;
  query: string;
  onQueryChange(query: string): void;
  label: string;
  placeholder: string;
  className?: string;
  children: ReactNode;
}

/**
 * Listens on the window while mounted. The frame opens the palette with the same chord: an event
 * it (or anyone) acted on arrives here cancelled and is left alone, so one key press never both
 * opens and closes the palette.
 */
function usePaletteKeys(letter: string, noShift: boolean, open: boolean, onOpenChange: (open: boolean) => void) {
  const latest = useRef({ open, onOpenChange });
  latest.current = { open, onOpenChange };
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.defaultPrevented || e.isComposing) return;
      const { open, onOpenChange } = latest.current;
      if (e.key === "Escape") {
        if (!open) return;
        e.preventDefault();
        onOpenChange(false);
        return;
      }
      const primary = isApplePlatform() ? e.metaKey || e.ctrlKey : e.ctrlKey;
      if (!primary || e.altKey || (noShift && e.shiftKey) || letterOf(e) !== letter) return;
      e.preventDefault();
      onOpenChange(!open);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [letter, noShift]);
}

export function PaletteShell(props: PaletteShellProps) {
  const { open, onOpenChange } = props;
  usePaletteKeys(props.letter, props.noShift ?? false, open, onOpenChange);
  const input = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (open) input.current?.focus();
  }, [open]);
  if (!open) return null;
  return (
    <div className="orv-palette__overlay" onMouseDown={(e) => e.target === e.currentTarget && onOpenChange(false)}>
      <Command
        className={props.className ? `orv-palette ${props.className}` : "orv-palette"}
        label={props.label}
        shouldFilter={false}
        loop
        vimBindings={false}
      >
        <Command.Input
          ref={input}
          className="orv-palette__input"
          value={props.query}
          onValueChange={props.onQueryChange}
          placeholder={props.placeholder}
          autoFocus
        />
        <Command.List className="orv-palette__list">{props.children}</Command.List>
      </Command>
    </div>
  );
}
