// An open menu that closes on a mouse press outside its box (and, where asked, on Escape).
import { useEffect, useRef, useState } from "react";

export function useMenu<E extends HTMLElement = HTMLDivElement>(closeOnEscape = true) {
  const [open, setOpen] = useState(false);
  const box = useRef<E>(null);
  useEffect(() => {
    if (!open) return;
    const onDown = (e: MouseEvent) => {
      if (box.current && !box.current.contains(e.target as Node)) setOpen(false);
    };
    const onKey = (e: KeyboardEvent) => {
      if (closeOnEscape && e.key === "Escape") setOpen(false);
    };
    document.addEventListener("mousedown", onDown, true);
    document.addEventListener("keydown", onKey);
    return () => {
      document.removeEventListener("mousedown", onDown, true);
      document.removeEventListener("keydown", onKey);
    };
  }, [open, closeOnEscape]);
  return { open, setOpen, box, toggle: () => setOpen((v) => !v) };
}

/** Whether a key event comes while an input method composes (its Enter only ends the composition). */
export const composing = (e: { nativeEvent: KeyboardEvent }): boolean => e.nativeEvent.isComposing || e.nativeEvent.keyCode === 229;
