// The ontology's source lists: where an entity or a relation came from.
import { isRecord } from "./clean";

export const SOURCE_KINDS = ["note", "file", "reminder", "event", "contact", "mindmap"] as const;
export type SourceKind = (typeof SOURCE_KINDS)[number];

export interface OntologySource {
  kind: SourceKind;
  ref: string;
  title: string;
}

/** The most sources a list keeps. */
export const MAX_SOURCES = 25;

function noteSource(path: string): OntologySource {
  const last = path.slice(path.lastIndexOf("/") + 1);
  return { kind: "note", ref: path, title: last.replace(/\.md$/i, "") };
}

/**
 * A stored source list (its JSON text, or the parsed value) as sources: a text that is no JSON
 * array is one note's path; array elements without ref and title, and repeats of a kind and ref,
 * are skipped; at most 25 are read.
 */
export function parseSourceList(stored: unknown): OntologySource[] {
  let value = stored;
  if (typeof stored === "string") {
    const trimmed = stored.trim();
    if (trimmed === "") return [];
    if (!trimmed.startsWith("[")) return [noteSource(trimmed)];
    try {
      value = JSON.parse(trimmed);
    } catch {
      return [noteSource(trimmed)];
    }
  }
  if (!Array.isArray(value)) return [];
  const out: OntologySource[] = [];
  const seen = new Set<string>();
  for (const element of value) {
    if (out.length >= MAX_SOURCES) break;
    if (!isRecord(element)) continue;
    const kind = SOURCE_KINDS.includes(element.kind as SourceKind) ? (element.kind as SourceKind) : "note";
    const ref = typeof element.ref === "string" ? element.ref : "";
    const title = typeof element.title === "string" && element.title !== "" ? element.title : ref;
    if (ref === "" && title === "") continue;
    const identity = `${kind}\u0000${ref}`;
    if (seen.has(identity)) continue;
    seen.add(identity);
    out.push({ kind, ref, title });
  }
  return out;
}
