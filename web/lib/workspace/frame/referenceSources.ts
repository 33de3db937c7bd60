// The records that point at documents and at one another, each kind told by the subsystem that
// holds it. The reference mirror reads the registered sources in their order: the records a
// source keeps in the window, what it reads of each workspace root, and the resources and
// pointers it makes of them. The mirror owns the naming of documents and the shape of what it
// sends; a source only says what points where.
import { byOrder, createRegistry } from "./registry";

/** Where a pointer leads, as the collector makes it (a document of a root, or a record by kind and id). */
export interface ReferenceTarget {
  targetId: string;
  targetKind: string;
  targetLocator: string;
  targetTitle?: string;
  absentState: string;
}

export type ReferencePolicy = "preserve" | "follow" | "review" | "clear";

/** What a source is given to add its resources and pointers with. */
export interface ReferenceCollector {
  /** The workspace's main root. */
  mainRoot: string;
  /** The workspace roots the projection is built of, as their snapshots hold them. */
  roots: ReadonlyArray<{ root: string; readonly [part: string]: unknown }>;
  /** A record as a resource: id made of its kind and `id`. */
  record(kind: string, id: string, title: string, version?: string | number): string;
  /** The resource of a root's document, taken as a source of pointers; `kind` and `title` when no listing names it. */
  documentSource(root: string, relPath: string, kind: string, title: string): string;
  /** A document of `root` by path. */
  document(root: string, path: string): ReferenceTarget;
  /** A record by kind and id, `absentState` ("missing" by default) when nothing names it. */
  entity(kind: string, id: string, title?: string, absentState?: string): ReferenceTarget;
  /** A linked item (a reminder, an event, a contact …): absent, it is as its kind's scope says; "calendar" items are events. */
  item(kind: string, id: string, title?: string): ReferenceTarget;
  /** "missing" when the records of `kind` were read in full, else "unknown". */
  scope(kind: string): string;
  point(sourceId: string, target: ReferenceTarget, kind: string, location: string, policy: ReferencePolicy, metadata?: Record<string, unknown>): void;
  /** A web address (kept as a url) or a document address of `root` (the main root by default). */
  address(sourceId: string, href: string | undefined, location: string, root?: string): void;
  /** A wiki-link target written in a record of `root`, as the path of its note. */
  linkTarget(root: string, target: string): string;
}

/** A workspace file as the root's listing gives it. */
export interface ListedFile {
  relPath: string;
  modifiedMs: number;
  downloaded: boolean;
}

export interface ReferenceSource<R = unknown> {
  /** Also the name of its records among the mirror's inputs. */
  id: string;
  /** The sources are read in this order (a later resource of the same id replaces an earlier one). */
  order: number;
  /** The records the window holds for the workspace of `mainRoot` (a hook; absent: none in the window). */
  useRecords?: (mainRoot: string) => readonly R[];
  /** What it reads of each root when the projection is gathered; kept on the root's snapshot under its id. */
  readRoot?: (root: string, files: readonly ListedFile[], cancelled: () => boolean) => Promise<unknown>;
  collect(records: readonly R[], c: ReferenceCollector): void;
}

export const referenceSources = createRegistry<ReferenceSource>(byOrder);

export function registerReferenceSource<R>(source: ReferenceSource<R>): () => void {
  return referenceSources.register(source as ReferenceSource);
}
