"use client";

// Escape closes the innermost open menu or dialog that asked for it, wherever the focus is (a
// menu opened by a pointer leaves the focus on the view behind it); no other handler sees that
// key. Dialogs opened over one another close one at a time, the last opened first.
import { useEffect, useRef } from "react";

const stack: Array<{ current: () => void }> = [];

function onKey(event: KeyboardEvent) {
  if (event.key !== "Escape" || event.isComposing || event.defaultPrevented) return;
  const top = stack[stack.length - 1];
  if (!top) return;
  event.preventDefault();
  event.stopImmediatePropagation();
  top.current();
}

/** While the calling view is mounted (and `active`), Escape calls `onClose`. */
export function useEscapeClose(onClose: () => void, active = true): void {
  const latest = useRef(onClose);
  latest.current = onClose;
  useEffect(() => {
    if (!active) return;
    const entry = { current: () => latest.current() };
    if (stack.length === 0) window.addEventListener("keydown", onKey, true);
    stack.push(entry);
    return () => {
      stack.splice(stack.indexOf(entry), 1);
      if (stack.length === 0) window.removeEventListener("keydown", onKey, true);
    };
  }, [active]);
}
