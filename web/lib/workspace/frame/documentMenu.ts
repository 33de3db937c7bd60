// Entries that features add to a document's menu in the file tree (after the frame's own
// entries for the document, before its download and delete entries).
import { byOrder, createRegistry } from "./registry";

export interface DocumentMenuTarget {
  root: string;
  relPath: string;
  /** The name the tree shows. */
  name: string;
  /** A Markdown note (rather than another file). */
  isNote: boolean;
}

export interface DocumentMenuItem {
  id: string;
  /** The dictionary key of its label. */
  labelKey: string;
  order?: number;
  /** Whether it is offered for the document; absent means always. */
  applies?(target: DocumentMenuTarget): boolean;
  run(target: DocumentMenuTarget): void;
}

export const documentMenuItems = createRegistry<DocumentMenuItem>(byOrder);

export function registerDocumentMenuItem(item: DocumentMenuItem): () => void {
  return documentMenuItems.register(item);
}
