// The status bar's chips. Each feature registers an item from its own folder: a data hook that
// answers what the chip shows (null or undefined: nothing to show), and the chip that draws it
// with its popover. The bar lays items out by side and order, opens one popover at a time and
// is shown on the desktop, or in a browser while some item asks to keep it.
import type { ComponentType } from "react";

import { byOrder, createRegistry } from "./registry";

export interface StatusBarContext {
  root: string;
  isDesktop: boolean;
  /** The bar's clock reading for this render. */
  now: number;
}

/** The chip's popover, of which the bar keeps at most one open (Escape closes it). */
export interface StatusPopover {
  open: boolean;
  toggle(): void;
  close(): void;
}

export interface StatusChipProps<T> {
  data: T;
  ctx: StatusBarContext;
  popover: StatusPopover;
}

export interface StatusItem<T = unknown> {
  id: string;
  side: "start" | "end";
  order: number;
  /** A React hook, called on every render of the bar; null or undefined hides the chip. */
  useData(ctx: StatusBarContext): T | null | undefined;
  /** Whether, with this data, the bar shows in a browser too (it always shows on the desktop). */
  keepsBar?(data: T): boolean;
  /** The chip for the data; it may render nothing. */
  Chip: ComponentType<StatusChipProps<T>>;
}

export const statusItems = createRegistry<StatusItem>((a, b) => (a.side === b.side ? byOrder(a, b) : a.side === "start" ? -1 : 1));

export function registerStatusItem<T>(item: StatusItem<T>): () => void {
  return statusItems.register(item as unknown as StatusItem);
}
