// Test helpers for status-bar items: mount a bar over given items, read a chip's text.
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";

import type { StatusItem } from "@/lib/workspace/frame";

import { StatusBar } from "./StatusBar";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

export interface MountedBar {
  el: HTMLElement;
  rerender(items: readonly StatusItem<never>[], isDesktop?: boolean): void;
  unmount(): void;
}

/** Mounts a status bar over the items (root "/w"); null: over the registered ones. */
export function mountBar(items: readonly StatusItem<never>[] | null, isDesktop = true, now?: () => number): MountedBar {
  const el = document.createElement("div");
  document.body.appendChild(el);
  const root: Root = createRoot(el);
  const draw = (list: readonly StatusItem<never>[] | null, desktop: boolean) =>
    act(() => root.render(<StatusBar root="/w" isDesktop={desktop} now={now} items={(list ?? undefined) as StatusItem[] | undefined} />));
  draw(items, isDesktop);
  return {
    el,
    rerender: (list, desktop = isDesktop) => draw(list, desktop),
    unmount: () => {
      act(() => root.unmount());
      el.remove();
    },
  };
}

/** The element's text pieces joined by single spaces (chips lay their pieces out with gaps). */
export function chipText(el: Element | null | undefined): string | null {
  if (!el) return null;
  const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
  const parts: string[] = [];
  for (let n = walker.nextNode(); n; n = walker.nextNode()) parts.push(n.textContent ?? "");
  return parts.join(" ").replace(/\s+/g, " ").trim();
}
