// Expanding on hover and collapsing after the pointer left (260 ms, cancelled by a return), on an
// outside click, a press elsewhere in the page or the minimise button; and the window's size,
// set at once when expanding (then measured), 520 ms later when collapsing.
import { useCallback, useEffect, useRef, useState, type RefObject } from "react";

import { islandSetSize, onIslandOutsideClick } from "@/lib/client";
import { COLLAPSE_MS, MEASURE_AFTER_MS, SHRINK_AFTER_MS, islandSize, type Notch, type SizeInput } from "@/lib/island";

export interface Expansion {
  expanded: boolean;
  collapsing: boolean;
  enter(): void;
  leave(): void;
  /** Starts the collapse now (the minimise button). */
  collapse(): void;
}

export function useExpansion(shape: RefObject<HTMLElement | null>): Expansion {
  const [expanded, setExpanded] = useState(false);
  const [collapsing, setCollapsing] = useState(false);
  const entered = useRef(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const clear = () => {
    if (timer.current) clearTimeout(timer.current);
    timer.current = null;
  };
  const collapse = useCallback(() => {
    clear();
    setCollapsing(true);
    timer.current = setTimeout(() => {
      timer.current = null;
      setCollapsing(false);
      entered.current = false;
      setExpanded(false);
    }, COLLAPSE_MS);
  }, []);
  const enter = useCallback(() => {
    clear();
    setCollapsing(false);
    entered.current = true;
    setExpanded(true);
  }, []);
  const leave = useCallback(() => {
    if (entered.current) collapse();
  }, [collapse]);

  useEffect(() => {
    const off = onIslandOutsideClick(() => {
      if (entered.current) collapse();
    });
    const onDown = (e: PointerEvent) => {
      if (entered.current && shape.current && !shape.current.contains(e.target as Node)) collapse();
    };
    document.addEventListener("pointerdown", onDown, true);
    return () => {
      off();
      document.removeEventListener("pointerdown", onDown, true);
      clear();
    };
  }, [collapse, shape]);

  return { expanded, collapsing, enter, leave, collapse };
}

/** Keeps the window's size in step with the view's state. */
export function useIslandWindowSize(notch: Notch, state: SizeInput, shape: RefObject<HTMLElement | null>): void {
  const { expanded, active, discordFirst } = state;
  useEffect(() => {
    const size = islandSize(notch, { expanded, active, discordFirst });
    let timer: ReturnType<typeof setTimeout>;
    if (expanded) {
      void islandSetSize(size.width, size.height);
      timer = setTimeout(() => {
        const box = shape.current?.getBoundingClientRect();
        if (box && box.width > 0 && box.height > 0) void islandSetSize(Math.ceil(box.width), Math.ceil(box.height));
      }, MEASURE_AFTER_MS);
    } else {
      timer = setTimeout(() => void islandSetSize(size.width, size.height), SHRINK_AFTER_MS);
    }
    return () => clearTimeout(timer);
  }, [notch, expanded, active, discordFirst, shape]);
}
