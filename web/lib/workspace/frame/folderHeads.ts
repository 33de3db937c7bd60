// What features show in the head of a workspace folder in the sidebar (after its name).
import type { ComponentType } from "react";

import { byOrder, createRegistry } from "./registry";

export interface FolderHeadProps {
  /** The folder and the open workspace's main root. */
  root: string;
  mainRoot: string;
  name: string;
}

export interface FolderHeadItem {
  id: string;
  order?: number;
  /** The item; it may render nothing. */
  component: ComponentType<FolderHeadProps>;
}

export const folderHeadItems = createRegistry<FolderHeadItem>(byOrder);

export function registerFolderHeadItem(item: FolderHeadItem): () => void {
  return folderHeadItems.register(item);
}
