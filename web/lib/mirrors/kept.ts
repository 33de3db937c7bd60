// What the reference projection keeps from one build to the next: the names of documents, the
// targets of links and each note's wiki links as occurrences, while what they were made from is
// unchanged. A workspace of 20,000 notes changes a note at a time; naming and hashing everything
// again on every change would cost the page's thread most of a second. What a build returns may
// hold objects of an earlier build's answer: the projection is read, never changed.
import type { Link } from "@/lib/workspace";

import { documentKind, documentLocator, documentResourceId, lastSegment, normalizeRefPath } from "./ids";
import type { RawResource, ReferenceOccurrence, ReferenceResource } from "./projection";

/**
 * Values by key, kept while used: a value that a whole build (from one `turn` to the next) did
 * not read is dropped once the unread ones are as many as the read ones.
 */
export class Kept<V> {
  private readonly map = new Map<string, { value: V; build: number }>();
  private build = 0;
  private read = 0;

  get(key: string): V | undefined {
    const hit = this.map.get(key);
    if (hit === undefined) return undefined;
    if (hit.build !== this.build) {
      hit.build = this.build;
      this.read++;
    }
    return hit.value;
  }

  set(key: string, value: V): V {
    const hit = this.map.get(key);
    if (hit === undefined || hit.build !== this.build) this.read++;
    this.map.set(key, { value, build: this.build });
    return value;
  }

  turn(): void {
    if (this.map.size > 2 * this.read + 64) {
      for (const [key, hit] of this.map) if (hit.build !== this.build) this.map.delete(key);
    }
    this.build++;
    this.read = 0;
  }
}

/** A document path of a root as the projection names it, with its candidates of the last build. */
export interface DocumentName {
  locator: string;
  id: string;
  asNote?: RawResource;
  asFile?: RawResource;
}

export const documentName = (root: string, relPath: string): DocumentName => ({
  locator: documentLocator(root, normalizeRefPath(relPath)),
  id: documentResourceId(root, relPath),
});

/** The candidate of a document, the one of the last build while its kind, title and version are the same. */
export function candidateOf(name: DocumentName, as: "asNote" | "asFile", kind: string, title: string, version: number): RawResource {
  const last = name[as];
  if (last && last.kind === kind && last.title === title && last.version === version) return last;
  return (name[as] = { id: name.id, kind, locator: name.locator, title, version });
}

/** Where a pointer to a document path leads, and the resource that stands for it when nothing is there. */
export interface DocumentTarget {
  locator: string;
  /** The locator as an occurrence's `targetLocator` and a resource's `locator` hold it. */
  normal: string;
  missingId: string;
  missingKind: string;
  missingTitle: string;
}

export function documentTarget(root: string, path: string): DocumentTarget {
  const p = normalizeRefPath(path);
  const locator = documentLocator(root, p);
  return { locator, normal: normalizeRefPath(locator), missingId: documentResourceId(root, p), missingKind: documentKind(p), missingTitle: lastSegment(p) };
}

/** One wiki link of a note, with what it was made from and the occurrence it made last. */
export interface LinkEntry extends Pick<Link, "target" | "alias" | "relPath" | "via"> {
  to: DocumentTarget;
  kind: string;
  location: string;
  metadata: { target: string; alias: string };
  /** The candidate the link's target found in the build under way. */
  found: RawResource | undefined;
  last: ReferenceOccurrence | undefined;
  /** The sort key of the last occurrence's id. */
  key: number;
}

/** A note's wiki links as the projection names them. */
export interface NoteEntry {
  sourceLocator: string;
  links: LinkEntry[];
  /** The note's candidate in the build under way. */
  source: RawResource | undefined;
}

const sameLink = (a: LinkEntry, b: Link) => a.target === b.target && a.alias === b.alias && a.relPath === b.relPath && a.via === b.via;

/** Whether `entry` was made from these links. */
export function madeFrom(entry: NoteEntry, outgoing: readonly Link[]): boolean {
  if (entry.links.length !== outgoing.length) return false;
  for (let i = 0; i < outgoing.length; i++) if (!sameLink(entry.links[i], outgoing[i])) return false;
  return true;
}

/** The projection's caches of one workspace root. */
export class RootKept {
  readonly names = new Kept<DocumentName>();
  readonly targets = new Kept<DocumentTarget>();
  readonly notes = new Kept<NoteEntry>();

  constructor(readonly root: string) {}

  name(relPath: string): DocumentName {
    return this.names.get(relPath) ?? this.names.set(relPath, documentName(this.root, relPath));
  }

  target(path: string): DocumentTarget {
    return this.targets.get(path) ?? this.targets.set(path, documentTarget(this.root, path));
  }

  turn(): void {
    this.names.turn();
    this.targets.turn();
    this.notes.turn();
  }
}

/** A candidate's resource as normalised, kept with the candidate object. */
export const normalisedCandidates = new WeakMap<RawResource, ReferenceResource | null>();
