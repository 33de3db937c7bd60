// The kinds of pseudo-document a feature adds: documents that are no file of a folder, named by a
// path under the kind's scheme ("<scheme>://…"). A feature registers its kind from its own folder
// with the rules the tabs and panes follow for it; a path under no registered scheme is a file
// (or a web page, the frame's own pseudo-document).
import type { DocRef } from "./docRef";

export interface DocumentKind {
  /** The kind's name, as document views name the kinds they show. */
  id: string;
  /** The prefix of its documents' paths, "<scheme>://". */
  scheme: string;
  /** At most one pane shows one of its documents: opening it in another focuses the pane that shows it. */
  onePane?: boolean;
  /** Stored tabs and panes of its documents come back only while this holds (absent: never). */
  restorable?(relPath: string): boolean;
  /** The tab's name. */
  tabName(relPath: string): string;
  /** The tab's glyph. */
  glyph?: string;
  /** The tab shows its busy mark. */
  isBusy?(relPath: string): boolean;
  /**
   * A tab of the kind closes: `shownInPane` tells whether a pane still shows it (its view then
   * ends what it holds when it goes away); otherwise it ends at once.
   */
  closeTab?(ref: DocRef, shownInPane: boolean): void;
  /** Its documents take no document tools (the tools panel, marks). */
  noTools?: boolean;
  /** Its view takes the keyboard: the frame's own capture shortcuts stay off while its pane is focused. */
  ownsKeys?: boolean;
}

const kinds = new Map<string, DocumentKind>();

/** Adds the kind (replacing one of its scheme); answers the function that takes it out again. */
export function registerDocumentKind(kind: DocumentKind): () => void {
  kinds.set(kind.scheme, kind);
  return () => {
    if (kinds.get(kind.scheme) === kind) kinds.delete(kind.scheme);
  };
}

/** The registered kind of a path, or null for a file or a web page. */
export function documentKindOf(relPath: string): DocumentKind | null {
  const at = relPath.indexOf("://");
  if (at < 0) return null;
  return kinds.get(relPath.slice(0, at + 3)) ?? null;
}

/** The registered kind named `id`, or null. */
export function documentKindNamed(id: string): DocumentKind | null {
  for (const k of kinds.values()) if (k.id === id) return k;
  return null;
}
