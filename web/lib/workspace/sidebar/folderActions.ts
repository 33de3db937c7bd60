// What features add to a folder's menus in the tree (a folder row's menu and a workspace folder's
// head menu): an entry, declared once as data, that acts on that folder.
import type { QueryClient } from "@tanstack/react-query";

import type { TFunction } from "@/lib/i18n";

import { byOrder, createRegistry } from "../frame/registry";

export interface FolderActionContext {
  queryClient: QueryClient;
  root: string;
  /** The folder's path in the root ("" for the root itself). */
  folder: string;
  t: TFunction;
}

export interface FolderAction {
  id: string;
  /** The dictionary key of its label. */
  labelKey: string;
  /** Its place after the menu's own "new" entries, lowest first. */
  order?: number;
  run(ctx: FolderActionContext): void | Promise<void>;
}

export const folderActions = createRegistry<FolderAction>(byOrder);

export function registerFolderAction(action: FolderAction): () => void {
  return folderActions.register(action);
}
