// Panels that features place in the window's right-hand bars beside the right panel. A side bar
// fills the frame's bar of its `side` (the right-side id that `toggleRightPanel` opens); the frame
// renders it whether shown or not, telling it whether the bar is open. A side bar placed in the
// "panel" fills the right panel itself while its side is open.
import type { ComponentType } from "react";

import { byOrder, createRegistry } from "./registry";

export interface SideBarProps {
  /** The open workspace's main root and its display name. */
  root: string;
  workspaceName: string;
  isDesktop: boolean;
  open: boolean;
}

export interface SideBar {
  id: string;
  /** The right-side id whose bar it fills. */
  side: string;
  /** "panel": it fills the right panel (where the document tools show) instead of a bar of its own. */
  place?: "bar" | "panel";
  order?: number;
  component: ComponentType<SideBarProps>;
}

export const sideBars = createRegistry<SideBar>(byOrder);

export function registerSideBar(bar: SideBar): () => void {
  return sideBars.register(bar);
}
