/**
 * The note codec: the text of a note and its sidecar to a note document and back. No I/O here;
 * the storage back ends read and write the two texts.
 *
 * A note file: "---", one line per entry (`id`, `title`, `created`, `updated`, then the extra keys in
 * their stored order), "---", one empty line, then the Markdown body unchanged.
 */
import { frontMatterLines, rewriteHeader, splitFrontMatter, type FrontMatter, type WritableValue } from "./frontMatter";
import { serializeSidecar, sidecarBlocks, type NoteBlocks } from "./sidecar";

/** The parsed front matter of a note. */
export interface NoteMeta {
  /** UUID v4; the stable identity of the note. */
  id: string;
  /** Display title, never empty. */
  title: string;
  /** ISO 8601 UTC time with milliseconds and Z. */
  created: string;
  /** Time of the last save, same form. Whoever saves sets it; the codec never does. */
  updated: string;
  /** Every other front-matter key in file order; absent when there is none. `secret` marks a secret note. */
  extra?: FrontMatter;
}

/** A note as the storage back ends hand it out. */
export interface NoteDocument {
  relPath: string;
  /** The display name: the title. */
  name: string;
  meta: NoteMeta;
  markdownBody: string;
  /** The editor's blocks from a sidecar saved for this very body, else null. */
  blocks: NoteBlocks | null;
  /** The front matter as it stands in the file (fences included), or null when the note has none. */
  header?: string | null;
}

/** Meta as it may be written: a null or missing value leaves its line out. */
export interface WritableNoteMeta {
  id?: string | null;
  title?: string | null;
  created?: string | null;
  updated?: string | null;
  extra?: Record<string, WritableValue> | null;
}

/** What saving a note takes. Null blocks are saved as an empty block list. */
export interface NoteToSave {
  relPath?: string;
  meta: WritableNoteMeta;
  markdownBody: string;
  blocks: readonly unknown[] | null;
  /** The front matter the note was read with: its unchanged entries are written as they stood. */
  header?: string | null;
}

/** The two texts of a note: the note file and its sidecar. */
export interface NoteContent {
  markdown: string;
  sidecar: string;
}

function nonEmptyText(value: unknown): value is string {
  return typeof value === "string" && value !== "";
}

/**
 * Reads a note. `fallbackName` (the file name without ".md") titles a note without a title; a note
 * without an id gets a fresh one, which is written only when the note is next saved.
 */
export function readNote(relPath: string, fallbackName: string, noteText: string, sidecarText: string | null): NoteDocument {
  const { data, body, header } = splitFrontMatter(noteText);
  const { id, title, created, updated, ...rest } = data;
  const now = new Date().toISOString();
  const meta: NoteMeta = {
    id: nonEmptyText(id) ? id : crypto.randomUUID(),
    title: nonEmptyText(title) ? title : fallbackName,
    created: typeof created === "string" ? created : now,
    updated: typeof updated === "string" ? updated : now,
  };
  if (Object.keys(rest).length > 0) meta.extra = rest;
  const doc: NoteDocument = { relPath, name: meta.title, meta, markdownBody: body, blocks: sidecarBlocks(sidecarText, body) };
  // A header this codec would write itself needs no keeping; any other is written over, not anew.
  if (header && header !== ["---", ...Object.entries(data).flatMap(([k, v]) => frontMatterLines(k, v)), "---"].join("\n")) doc.header = header;
  return doc;
}

/** The texts to save for a note; the sidecar always carries the hash of `markdownBody`. */
export function serializeNote(note: NoteToSave): NoteContent {
  // A body that begins with a byte-order mark keeps it first in the file, before the front matter.
  if (note.markdownBody.startsWith("\uFEFF")) {
    const inner = serializeNote({ ...note, markdownBody: note.markdownBody.slice(1) });
    return { markdown: `\uFEFF${inner.markdown}`, sidecar: serializeSidecar(note.blocks ?? [], note.markdownBody) };
  }
  const { id, title, created, updated, extra } = note.meta;
  const entries: [string, WritableValue][] = [
    ["id", id],
    ["title", title],
    ["created", created],
    ["updated", updated],
    ...Object.entries(extra ?? {}),
  ];
  const sidecar = serializeSidecar(note.blocks ?? [], note.markdownBody);
  if (note.header) {
    const eol = note.header.includes("\r\n") ? "\r\n" : "\n";
    return { markdown: rewriteHeader(note.header, entries) + eol + eol + note.markdownBody, sidecar };
  }
  // A body written with CRLF gets its front matter in CRLF too.
  const crlf = (note.markdownBody.match(/\r\n/g) ?? []).length;
  const eol = crlf > 0 && crlf >= (note.markdownBody.match(/\n/g) ?? []).length - crlf ? "\r\n" : "\n";
  const lines = ["---", ...entries.flatMap(([key, value]) => frontMatterLines(key, value)), "---", "", note.markdownBody];
  return { markdown: lines.join(eol), sidecar };
}

/** The content of a new, empty note titled `title`: a fresh id, `created` and `updated` both now, no blocks. */
export function newNoteContent(title: string): NoteContent & { meta: NoteMeta } {
  const now = new Date().toISOString();
  const meta: NoteMeta = { id: crypto.randomUUID(), title, created: now, updated: now };
  return { ...serializeNote({ meta, markdownBody: "", blocks: [] }), meta };
}
