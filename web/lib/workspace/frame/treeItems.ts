// What features add to the rows of the file tree: marks after a row's name (shared to the web,
// has comments) and entries of a row's menu.
import type { ComponentType, ReactNode } from "react";

import type { TFunction } from "@/lib/i18n";
import { byOrder, createRegistry } from "./registry";

export interface TreeRowContext {
  /** The tree's workspace folder and the open workspace's main root. */
  root: string;
  mainRoot: string;
  /** The row's path: a document's relPath, or a folder's key. */
  relPath: string;
  kind: "note" | "file" | "folder";
  name: string;
}

export type TreeMenuItem = { label: string; danger?: boolean; onSelect(): void } | "separator" | { node: ReactNode };

export interface TreeItemEntry {
  id: string;
  order?: number;
  /** A mark shown after the row's name; it may render nothing. */
  Mark?: ComponentType<TreeRowContext>;
  /** Entries for the row's menu, placed before its delete entry. */
  menu?(ctx: TreeRowContext, t: TFunction): TreeMenuItem[];
}

export const treeItems = createRegistry<TreeItemEntry>(byOrder);

export function registerTreeItem(entry: TreeItemEntry): () => void {
  return treeItems.register(entry);
}
