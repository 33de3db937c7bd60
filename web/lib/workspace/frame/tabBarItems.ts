// Buttons that features add at the end of the document tab bar, after the new-note button.
import type { ComponentType } from "react";

import { byOrder, createRegistry } from "./registry";

export interface TabBarItem {
  id: string;
  order?: number;
  /** Draws the button (and whatever it opens); it may render nothing. */
  component: ComponentType;
}

export const tabBarItems = createRegistry<TabBarItem>(byOrder);

export function registerTabBarItem(item: TabBarItem): () => void {
  return tabBarItems.register(item);
}
