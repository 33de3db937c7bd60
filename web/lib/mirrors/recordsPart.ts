// The records' part of the reference projection, as the window sends it to the back end: what
// every registered reference source makes of its records, in the order the sources make it, with
// the documents they point at named by root and path (the back end, which holds the notes, tells
// which exist), and the wiki links of the texts about notes (comments) that count as the notes'
// own. The note links themselves, their targets' states, the ids and the order are the back end's,
// made from its link index of each root.
import { normalizeRoot } from "@/lib/paths";
import { linkTextSources, referenceSources, wikiLinks, type ReferenceCollector, type ReferenceTarget } from "@/lib/workspace";

import { namingParts } from "./collectorParts";
import { documentResourceId, entityResourceId } from "./ids";
import type { ReferenceInputs, RootSnapshot } from "./inputs";
import type { RawPointer } from "./projection";

/** A root as the records' part reads it: what the sources read of it, without its notes. */
export interface RecordsRoot {
  root: string;
  files: RootSnapshot["files"];
  readonly [source: string]: unknown;
}

export type RecordsInputs = Omit<ReferenceInputs, "roots"> & { roots: readonly RecordsRoot[] };

/** A document of a root by path, or a wiki-link target written in a record of a root. */
type PointerTarget = { target: ReferenceTarget } | { document: { root: string; path: string } } | { link: { root: string; target: string } };

export type RecordOp =
  | { resource: { id: string; kind: string; locator: string; title?: string; state?: string; version: string } }
  | { source: { root: string; relPath: string; kind: string; title: string } }
  | {
      pointer: {
        sourceId: string;
        kind: string;
        location: string;
        policy: RawPointer["policy"];
        metadata?: Record<string, unknown>;
      } & PointerTarget;
    };

/** The links of one source's texts about the notes of a root. */
export interface TextLinkSet {
  root: string;
  via: string;
  texts: Array<{ relPath: string; links: Array<{ target: string; alias: string }> }>;
}

export interface RecordsPart {
  records: RecordOp[];
  textLinks: TextLinkSet[];
}

// A document target stands in the place of a ReferenceTarget until the op is written; a link
// target stands in the place of a path (what `linkTarget` answers goes to `document`).
const LINK = "\u0000link\u0000";
const documentTargets = new WeakMap<ReferenceTarget, { root: string; path: string }>();

const text = (v: string | number | undefined) => (v === undefined ? "" : String(v));

export function collectRecordsPart(input: RecordsInputs): RecordsPart {
  const records: RecordOp[] = [];
  const main = input.mainRoot;
  const document = (root: string, path: string): ReferenceTarget => {
    // the placeholder's fields are never read: the op names the document instead
    const t: ReferenceTarget = { targetId: "", targetKind: "", targetLocator: "", absentState: "missing" };
    documentTargets.set(t, { root, path });
    return t;
  };
  const point = (
    sourceId: string,
    t: ReferenceTarget,
    kind: string,
    location: string,
    policy: RawPointer["policy"],
    metadata?: Record<string, unknown>,
  ) => {
    const doc = documentTargets.get(t);
    const target: PointerTarget = !doc
      ? { target: t }
      : doc.path.startsWith(LINK)
        ? { link: { root: doc.root, target: doc.path.slice(LINK.length) } }
        : { document: doc };
    records.push({ pointer: { sourceId, kind, location, policy, ...(metadata ? { metadata } : {}), ...target } });
  };
  const collector: ReferenceCollector = {
    ...namingParts(input, document, point),
    record(kind, id, title, version) {
      const resourceId = entityResourceId(kind, id);
      records.push({ resource: { id: resourceId, kind, locator: id, title, version: text(version) } });
      return resourceId;
    },
    documentSource(root, relPath, kind, title) {
      records.push({ source: { root, relPath, kind, title } });
      return documentResourceId(root, relPath);
    },
    document,
    point,
    linkTarget: (_root, target) => `${LINK}${target}`,
  };
  const byId = input as unknown as Record<string, readonly unknown[] | undefined>;
  for (const source of referenceSources.list()) source.collect(byId[source.id] ?? [], collector);
  return { records, textLinks: textLinksOf(input.roots.map((r) => r.root)) };
}

/** The links of every registered source's texts about the notes of `roots`, source by source. */
export function textLinksOf(roots: readonly string[]): TextLinkSet[] {
  const out: TextLinkSet[] = [];
  for (const root of roots) {
    for (const source of linkTextSources.list()) {
      let texts;
      try {
        texts = source.textsOf(root);
      } catch {
        continue; // a source that cannot be read adds nothing
      }
      const withLinks = texts
        .filter((t) => typeof t.body === "string")
        .map((t) => ({ relPath: t.relPath, links: wikiLinks(t.body).map((l) => ({ target: l.target, alias: l.alias ?? "" })) }))
        .filter((t) => t.links.length > 0);
      if (withLinks.length > 0) out.push({ root, via: source.id, texts: withLinks });
    }
  }
  return out;
}

/** The roots as the back end is asked for them: normalised, each once, in order. */
export const projectionRoots = (roots: readonly { root: string }[]) => [...new Set(roots.map((r) => normalizeRoot(r.root)))];
