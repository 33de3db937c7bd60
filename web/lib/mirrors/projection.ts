// The reference projection: every pointer the workspace's records hold (the note links here, and
// what each registered reference source makes of its records) as an occurrence owned by its
// source resource and aimed at its target resource, each target's state telling whether the
// thing pointed at is known to exist.
import { normalizeRoot } from "@/lib/paths";
import { referenceSources, resolveTarget, type IndexedNote, type LinkIndex, type ReferenceCollector, type ReferenceTarget } from "@/lib/workspace";

import { documentKind, entityResourceId, lastSegment, normalizeRefPath, referenceOccurrenceId } from "./ids";
import { namingParts } from "./collectorParts";
import { candidateOf, Kept, madeFrom, normalisedCandidates, RootKept, type LinkEntry, type NoteEntry } from "./kept";
import type { ReferenceInputs } from "./inputs";

export interface ReferenceResource {
  id: string;
  kind: string;
  locator: string;
  title: string;
  state: string;
  version: string;
  lastSeenAt: string;
  deletedAt: string;
}

export interface ReferenceOccurrence {
  id: string;
  sourceId: string;
  targetId: string;
  targetLocator: string;
  kind: string;
  location: string;
  policy: "preserve" | "follow" | "review" | "clear";
  state: "live" | "ambiguous" | "dangling";
  metadata: Record<string, unknown>;
}

export interface ReferenceProjection {
  resources: ReferenceResource[];
  references: ReferenceOccurrence[];
}

/** A resource as the builder makes it, before normalisation. */
export interface RawResource {
  id: string;
  kind: string;
  locator: string;
  title?: string;
  state?: string;
  version?: string | number;
}

/** A pointer as the builder makes it, before normalisation. */
export interface RawPointer {
  id?: string;
  sourceId: string;
  targetId: string;
  targetKind: string;
  targetLocator: string;
  targetTitle?: string;
  absentState: string;
  kind: string;
  location: string;
  policy: ReferenceOccurrence["policy"];
  metadata?: Record<string, unknown>;
}

export interface RawProjection {
  resources: RawResource[];
  pointers: RawPointer[];
}

type Target = ReferenceTarget;

const text = (v: string | number | undefined) => (v === undefined ? "" : String(v));

/** A link target completed to a path: trimmed, without "./", ".md" added when the last segment has no extension. */
export function completeLinkTarget(target: string): string {
  const path = target.trim().replace(/^\.\//, "");
  return lastSegment(path).includes(".") ? path : `${path}.md`;
}

/** Where the builder takes the names of a root's documents and link targets from. */
type Naming = (root: string) => RootKept;

/** What the builder holds while it gathers: the resources and pointers so far, and how it adds them. */
interface Collector {
  resources: RawResource[];
  pointers: RawPointer[];
  /** Documents known to exist, by locator: the notes, then the files (a file replaces a note). */
  candidates: Map<string, RawResource>;
  naming: Naming;
  promote: (c: RawResource) => void;
  document: (root: string, path: string) => Target;
  point: (sourceId: string, t: Target, kind: string, location: string, policy: RawPointer["policy"], metadata?: Record<string, unknown>) => void;
}

/** The note links, pointer by pointer: each note with links a source, each link a pointer. */
function pointNoteLinks(input: ReferenceInputs, c: Collector): void {
  for (const r of input.roots) {
    const names = c.naming(r.root);
    for (const note of Object.values(r.index.notes)) {
      if (note.outgoing.length === 0) continue;
      const source = c.candidates.get(names.name(note.relPath).locator)!;
      c.promote(source);
      note.outgoing.forEach((link, i) => {
        const path = link.relPath ?? completeLinkTarget(link.target);
        c.point(source.id, c.document(r.root, path), link.via === "comment" ? "comment-wikilink" : "wikilink", `wikilink:${i}`, "preserve", {
          target: link.target,
          alias: link.alias ?? "",
        });
      });
    }
  }
}

/** Gathers the resources and pointers of the workspace in the builder's order; `noteLinks` adds the note links. */
function collect(input: ReferenceInputs, naming: Naming, noteLinks: (c: Collector) => void): Collector {
  const main = input.mainRoot;
  const resources: RawResource[] = [];
  const pointers: RawPointer[] = [];

  const candidates = new Map<string, RawResource>();
  const promoted = new Set<string>();
  const indexes = new Map<string, LinkIndex>();
  for (const r of input.roots) {
    indexes.set(normalizeRoot(r.root), r.index);
    const names = naming(r.root);
    for (const note of Object.values(r.index.notes)) {
      const name = names.name(note.relPath);
      candidates.set(name.locator, candidateOf(name, "asNote", "note", note.title, note.textLength));
    }
  }
  for (const r of input.roots) {
    const names = naming(r.root);
    for (const f of r.files) {
      const name = names.name(f.relPath);
      candidates.set(name.locator, candidateOf(name, "asFile", documentKind(f.relPath), f.name, f.modifiedMs));
    }
  }
  const promote = (c: RawResource) => {
    if (promoted.has(c.locator)) return;
    promoted.add(c.locator);
    resources.push(c);
  };
  const add = (r: RawResource) => resources.push(r);

  const document = (root: string, path: string): Target => {
    const to = naming(root).target(path);
    const found = candidates.get(to.locator);
    if (!found) return { targetId: to.missingId, targetKind: to.missingKind, targetLocator: to.locator, targetTitle: to.missingTitle, absentState: "missing" };
    promote(found);
    return { targetId: found.id, targetKind: found.kind, targetLocator: to.locator, targetTitle: found.title, absentState: "missing" };
  };
  const point = (sourceId: string, t: Target, kind: string, location: string, policy: RawPointer["policy"], metadata?: Record<string, unknown>) => {
    pointers.push({
      sourceId,
      targetId: t.targetId,
      targetKind: t.targetKind,
      targetLocator: t.targetLocator,
      targetTitle: t.targetTitle,
      absentState: t.absentState,
      kind,
      location,
      policy,
      metadata,
    });
  };
  const c: Collector = { resources, pointers, candidates, naming, promote, document, point };
  noteLinks(c);

  const collector: ReferenceCollector = {
    ...namingParts(input, document, point),
    record(kind, id, title, version) {
      const resourceId = entityResourceId(kind, id);
      add({ id: resourceId, kind, locator: id, title, version });
      return resourceId;
    },
    documentSource(root, relPath, kind, title) {
      const { locator, id } = naming(root).name(relPath);
      const source = candidates.get(locator) ?? { id, kind, locator, title };
      promote(source);
      return source.id;
    },
    document,
    point,
    linkTarget(root, target) {
      const index = indexes.get(normalizeRoot(root));
      return (index && resolveTarget(index.lookup, target)) ?? completeLinkTarget(target);
    },
  };
  const records = input as unknown as Record<string, readonly unknown[] | undefined>;
  for (const source of referenceSources.list()) source.collect(records[source.id] ?? [], collector);
  return c;
}

/** Names made for one build only. */
function callNaming(): Naming {
  const roots = new Map<string, RootKept>();
  return (root) => roots.get(root) ?? roots.set(root, new RootKept(root)).get(root)!;
}

/** Gathers the resources and pointers of the workspace in the builder's order. */
export function collectReferences(input: ReferenceInputs): RawProjection {
  const { resources, pointers } = collect(input, callNaming(), (c) => pointNoteLinks(input, c));
  return { resources, pointers };
}

const OCCURRENCE_STATE: Record<string, ReferenceOccurrence["state"]> = { active: "live", unknown: "ambiguous" };

function normalizeResource(r: RawResource, locator: string): ReferenceResource | null {
  const id = r.id.trim();
  if (id === "" || r.locator.trim() === "") return null;
  return { id, kind: r.kind, locator, title: (r.title || locator).trim(), state: r.state ?? "active", version: text(r.version), lastSeenAt: "", deletedAt: "" };
}

/**
 * The normalised projection as it fills: resources unique by id (a later one replaces an
 * earlier), occurrences likewise, each aimed at the resource of its target.
 */
class Table {
  readonly resources = new Map<string, ReferenceResource>();
  private readonly references: ReferenceOccurrence[] = [];
  /** The sort key of each occurrence's id (see hashKey), -1 while not worked out. */
  private readonly keys: number[] = [];

  /** `normal` gives a locator as normalised, from a cache of the caller's. */
  constructor(private readonly normal: (locator: string) => string) {}

  resource(r: RawResource): void {
    let clean = normalisedCandidates.get(r);
    if (clean === undefined) {
      clean = normalizeResource(r, this.normal(r.locator));
      normalisedCandidates.set(r, clean);
    }
    if (clean) this.resources.set(clean.id, clean);
  }

  /** The resource of a target id; one made from the pointer's target when nothing names it yet. */
  target(id: string, kind: string, locator: string, title: string | undefined, state: string): ReferenceResource | undefined {
    const known = this.resources.get(id);
    if (known) return known;
    const made = normalizeResource({ id, kind, locator, title, state }, this.normal(locator));
    if (made) this.resources.set(made.id, made);
    return made ?? undefined;
  }

  occurrence(o: ReferenceOccurrence, key = -1): void {
    this.references.push(o);
    this.keys.push(key);
  }

  pointer(p: RawPointer): void {
    const sourceId = p.sourceId.trim();
    const targetId = p.targetId.trim();
    if (!this.resources.has(sourceId) || targetId === "") return;
    const target = this.target(targetId, p.targetKind, p.targetLocator, p.targetTitle, p.absentState);
    if (!target) return;
    const kind = p.kind.trim();
    const location = p.location.trim();
    const targetLocator = this.normal(p.targetLocator);
    const id = p.id?.trim() || referenceOccurrenceId(sourceId, target.id, kind, location, targetLocator);
    this.occurrence({
      id,
      sourceId,
      targetId: target.id,
      targetLocator,
      kind,
      location,
      policy: p.policy,
      state: OCCURRENCE_STATE[target.state] ?? "dangling",
      metadata: p.metadata ?? {},
    });
  }

  /** Occurrences unique by id, the last of each id kept; sorted as sortById does. */
  private uniqueReferences(): ReferenceOccurrence[] {
    const list = this.references;
    const keys = this.keys;
    let hashed = list.length < SLOT;
    for (let i = 0; hashed && i < list.length; i++) {
      if (keys[i] < 0) keys[i] = hashKey(list[i].id, "reference:");
      hashed = keys[i] >= 0;
    }
    if (!hashed) {
      const unique = new Map<string, ReferenceOccurrence>();
      for (const o of list) unique.set(o.id, o);
      return sortById([...unique.values()], "reference:");
    }
    // sorted by number and then by id, which keeps equal ids in the order they came: the last of
    // each run of equal ids is the one kept
    const sorted = sortHashed(list, keys);
    const out: ReferenceOccurrence[] = [];
    for (let j = 0; j < sorted.length; j++) if (j + 1 === sorted.length || sorted[j + 1].id !== sorted[j].id) out.push(sorted[j]);
    return out;
  }

  done(): ReferenceProjection {
    return { resources: sortById([...this.resources.values()], "document:"), references: this.uniqueReferences() };
  }
}

const collator = new Intl.Collator();

// Ids made of a kind of lower-case letters and "-", a ":" and then lower-case hexadecimal digits
// and "-" (hashes, random UUIDs) sort the same by code units as by the locale's collation, and
// far faster; any other id sends the whole list through the collator.
const PLAIN_ID = /^[a-z-]+:[0-9a-f-]*$/;
const byCodeUnits = (a: { id: string }, b: { id: string }) => (a.id < b.id ? -1 : a.id > b.id ? 1 : 0);

/**
 * The first 8 of the 16 hexadecimal digits of a hashed id, `prefix` and 16 digits, as a number;
 * -1 for any other id. Hashed ids of one prefix are in the order of their keys, and among equal
 * keys in the order of their ids.
 */
export function hashKey(id: string, prefix: string): number {
  if (id.length !== prefix.length + 16 || !id.startsWith(prefix)) return -1;
  let key = 0;
  for (let i = prefix.length; i < id.length; i++) {
    const c = id.charCodeAt(i);
    const digit = c >= 0x30 && c <= 0x39 ? c - 0x30 : c >= 0x61 && c <= 0x66 ? c - 0x57 : -1;
    if (digit < 0) return -1;
    if (i < prefix.length + 8) key = key * 16 + digit;
  }
  return key;
}

// Keys and places in one double: keys are under 2^32, places under 2^21.
const SLOT = 2 ** 21;

/**
 * Hashed ids of one prefix (`keys` theirs) in order by code units: sorted as numbers, each run of
 * equal keys (a handful among 100,000) then by the whole id. Equal ids stay in the order they came.
 */
function sortHashed<T extends { id: string }>(list: readonly T[], keys: readonly number[]): T[] {
  const order = new Float64Array(list.length);
  for (let i = 0; i < list.length; i++) order[i] = keys[i] * SLOT + i;
  order.sort();
  const out = new Array<T>(list.length);
  for (let j = 0; j < list.length; j++) out[j] = list[order[j] % SLOT];
  for (let j = 1; j < list.length; j++) {
    const key = Math.floor(order[j] / SLOT);
    if (key !== Math.floor(order[j - 1] / SLOT)) continue;
    let end = j + 1;
    while (end < list.length && Math.floor(order[end] / SLOT) === key) end++;
    const run = out.slice(j - 1, end).sort(byCodeUnits);
    for (let k = 0; k < run.length; k++) out[j - 1 + k] = run[k];
    j = end;
  }
  return out;
}

/** Sorted by id as the locale collates them (see PLAIN_ID); hashed ids of `prefix` by their keys. */
function sortById<T extends { id: string }>(list: T[], prefix: string): T[] {
  const hashed: T[] = [];
  const keys: number[] = [];
  const rest: T[] = [];
  for (const x of list) {
    const key = hashKey(x.id, prefix);
    if (key < 0) rest.push(x);
    else {
      hashed.push(x);
      keys.push(key);
    }
  }
  if (!rest.every((x) => PLAIN_ID.test(x.id))) return list.sort((a, b) => collator.compare(a.id, b.id));
  if (list.length >= SLOT) return list.sort(byCodeUnits);
  const sorted = sortHashed(hashed, keys);
  if (rest.length === 0) return sorted;
  rest.sort(byCodeUnits);
  const out: T[] = [];
  let i = 0;
  let j = 0;
  while (i < sorted.length && j < rest.length) out.push(sorted[i].id < rest[j].id ? sorted[i++] : rest[j++]);
  while (i < sorted.length) out.push(sorted[i++]);
  while (j < rest.length) out.push(rest[j++]);
  return out;
}

/**
 * Resources cleaned and unique by id; occurrences whose source exists, aimed at the resource of
 * their target (made from the pointer when nothing else names it), their state from that
 * resource's; both sorted by id in the locale's collation.
 */
export function normalizeReferenceProjection(raw: RawProjection): ReferenceProjection {
  const locators = new Map<string, string>();
  const table = new Table((text) => {
    let normal = locators.get(text);
    if (normal === undefined) locators.set(text, (normal = normalizeRefPath(text)));
    return normal;
  });
  for (const r of raw.resources) table.resource(r);
  for (const p of raw.pointers) table.pointer(p);
  return table.done();
}

// The names and note links kept between builds (see kept.ts), per root as the inputs spell it,
// and the normalised locators.
let keptRoots = new Map<string, RootKept>();
const keptLocators = new Kept<string>();

function entryOf(names: RootKept, note: IndexedNote): NoteEntry {
  const links = note.outgoing.map(
    (link, i): LinkEntry => ({
      target: link.target,
      alias: link.alias,
      relPath: link.relPath,
      via: link.via,
      to: names.target(link.relPath ?? completeLinkTarget(link.target)),
      kind: link.via === "comment" ? "comment-wikilink" : "wikilink",
      location: `wikilink:${i}`,
      metadata: { target: link.target, alias: link.alias ?? "" },
      found: undefined,
      last: undefined,
      key: -1,
    }),
  );
  return { sourceLocator: names.name(note.relPath).locator, links, source: undefined };
}

/**
 * The note links as pointNoteLinks makes them, from each note's kept entry while its links are
 * unchanged: the notes with links in order, each with its candidate and its links' found ones.
 */
function keptNoteLinks(input: ReferenceInputs, c: Collector): NoteEntry[] {
  const runs: NoteEntry[] = [];
  for (const r of input.roots) {
    const names = c.naming(r.root);
    for (const note of Object.values(r.index.notes)) {
      if (note.outgoing.length === 0) continue;
      let entry = names.notes.get(note.relPath);
      if (!entry || !madeFrom(entry, note.outgoing)) entry = names.notes.set(note.relPath, entryOf(names, note));
      const source = c.candidates.get(entry.sourceLocator)!;
      c.promote(source);
      entry.source = source;
      for (const l of entry.links) {
        const found = c.candidates.get(l.to.locator);
        if (found) c.promote(found);
        l.found = found;
      }
      runs.push(entry);
    }
  }
  return runs;
}

/** A note's links into the table, as Table.pointer puts the pointers that pointNoteLinks makes. */
function tableNoteLinks(table: Table, entry: NoteEntry): void {
  const sourceId = entry.source!.id.trim();
  if (!table.resources.has(sourceId)) return;
  for (const l of entry.links) {
    const f = l.found;
    const to = l.to;
    const targetId = (f ? f.id : to.missingId).trim();
    if (targetId === "") continue;
    const target = f ? table.target(targetId, f.kind, to.locator, f.title, "missing") : table.target(targetId, to.missingKind, to.locator, to.missingTitle, "missing");
    if (!target) continue;
    const state = OCCURRENCE_STATE[target.state] ?? "dangling";
    let o = l.last;
    if (!o || o.sourceId !== sourceId || o.targetId !== target.id || o.state !== state) {
      const id = o && o.sourceId === sourceId && o.targetId === target.id ? o.id : referenceOccurrenceId(sourceId, target.id, l.kind, l.location, to.normal);
      o = l.last = { id, sourceId, targetId: target.id, targetLocator: to.normal, kind: l.kind, location: l.location, policy: "preserve", state, metadata: l.metadata };
      l.key = hashKey(id, "reference:");
    }
    table.occurrence(o, l.key);
  }
}

/**
 * The projection of the workspace: only the resources that some occurrence names are kept. The
 * same as normalising what collectReferences gathers and dropping the unnamed resources; names,
 * link targets and each note's occurrences are kept from the builds before while unchanged.
 */
export function buildReferenceProjection(input: ReferenceInputs): ReferenceProjection {
  const used = new Map<string, RootKept>();
  const naming: Naming = (root) => {
    let kept = used.get(root);
    if (!kept) used.set(root, (kept = keptRoots.get(root) ?? new RootKept(root)));
    return kept;
  };
  let notes: NoteEntry[] = [];
  const c = collect(input, naming, (c) => (notes = keptNoteLinks(input, c)));
  const table = new Table((text) => keptLocators.get(text) ?? keptLocators.set(text, normalizeRefPath(text)));
  for (const r of c.resources) table.resource(r);
  for (const entry of notes) tableNoteLinks(table, entry);
  for (const p of c.pointers) table.pointer(p);
  const all = table.done();

  for (const kept of used.values()) kept.turn();
  keptLocators.turn();
  keptRoots = used;

  const named = new Set<string>();
  for (const o of all.references) {
    named.add(o.sourceId);
    named.add(o.targetId);
  }
  return { resources: all.resources.filter((r) => named.has(r.id)), references: all.references };
}
