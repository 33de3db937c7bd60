// What features add to the document tools of the right panel: their tabs (a panel, its empty
// text, the badge that the tab and the document tools button show) and items of the page menu.
import type { ComponentType } from "react";

import type { DocRef } from "../tabs";
import { byOrder, createRegistry } from "./registry";

export interface DocumentToolProps {
  /** The open workspace's main root. */
  mainRoot: string;
  /** The focused document; null without one. */
  target: DocRef | null;
}

export interface DocumentToolTab {
  id: string;
  /** The dictionary key of the tab's name. */
  labelKey: string;
  /** Its place among the tabs, lowest first; the first is shown when the tools open. */
  order?: number;
  /** Its panel, shown while a document is focused. */
  Panel?: ComponentType<DocumentToolProps>;
  /** The dictionary key of what the tab says when it shows no panel. */
  emptyKey?: string;
  /** It works on the focused document: without one it says that no document is open. */
  forDocument?: boolean;
  /** A React hook: the count the tab's badge and the tools button show (0 shows none). */
  useBadge?(props: DocumentToolProps): number;
}

export const documentToolTabs = createRegistry<DocumentToolTab>(byOrder);

export function registerDocumentToolTab(tab: DocumentToolTab): () => void {
  return documentToolTabs.register(tab);
}

export interface PageMenuItem {
  id: string;
  order?: number;
  /** Renders the item (or nothing) for the focused document. */
  Item: ComponentType<{ mainRoot: string; docRef: DocRef }>;
}

export const pageMenuItems = createRegistry<PageMenuItem>(byOrder);

export function registerPageMenuItem(item: PageMenuItem): () => void {
  return pageMenuItems.register(item);
}
