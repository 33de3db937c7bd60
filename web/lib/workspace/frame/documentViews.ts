// What a pane shows for each kind of document. The frame looks a document's kind up here and
// wraps the view it finds in its error boundary and loading state; a kind nobody registered
// shows the frame's own file card. Views are usually `lazy(...)` so that a kind's code loads with
// the first document of that kind.
import type { ComponentType } from "react";

import type { DocKind, DocRef } from "../tabs";
import { docKindOf } from "../tabs";
import { createRegistry } from "./registry";

export interface DocumentViewProps {
  docRef: DocRef;
  /** The document's shown name. */
  name: string;
  /**
   * The pane is the focused one. Only the focused pane edits: a view shows other panes read-only,
   * so that a document open in two panes has one editor writing it.
   */
  focused: boolean;
}

export interface DocumentViewEntry {
  id: string;
  /** The document kinds it shows. */
  kinds: readonly DocKind[];
  /** Narrows the kinds further (e.g. to one folder); absent means every document of the kinds. */
  accepts?: (ref: DocRef) => boolean;
  /** Among several views of one kind, the highest wins; ties go to the one registered first. */
  priority?: number;
  component: ComponentType<DocumentViewProps>;
}

export const documentViews = createRegistry<DocumentViewEntry>((a, b) => (b.priority ?? 0) - (a.priority ?? 0));

export function registerDocumentView(entry: DocumentViewEntry): () => void {
  return documentViews.register(entry);
}

/** The view for a document, or undefined when no view takes its kind. */
export function documentViewFor(ref: DocRef): DocumentViewEntry | undefined {
  const kind = docKindOf(ref.relPath);
  return documentViews.list().find((v) => v.kinds.includes(kind) && (v.accepts?.(ref) ?? true));
}
