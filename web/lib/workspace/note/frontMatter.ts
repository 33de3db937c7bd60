/**
 * The front matter of a note: a small line-oriented subset of YAML between two "---" fences.
 * It is read and written by the rules below; it is not a YAML implementation.
 */

/** A front-matter value as read: a text or a list of texts. */
export type FrontMatterValue = string | string[];

/** Front-matter data: each key with its value, in file order. */
export type FrontMatter = Record<string, FrontMatterValue>;

/** A value as it may be written: numbers are written as their text, null or undefined as no line at all. */
export type WritableValue = string | number | readonly (string | number)[] | null | undefined;

const FENCE = /^---\s*$/;
const LIST_ITEM = /^ *- +(.*)$/;

/**
 * Characters that force double quotes: colon, number sign, brackets, braces, double quote, comma,
 * and every control or line-break character (a bare one would not survive the line structure).
 */
const NEEDS_QUOTES = /[:#[\]{}",\u0000-\u001f\u007f-\u009f\u2028\u2029]/;
const EDGE_SPACE = /^\s|\s$/;
/** Left raw by JSON string escaping; escaped as well so that a quoted value stays on one visible line. */
const RAW_IN_JSON = /[\u007f-\u009f\u2028\u2029]/g;

function needsQuotes(value: string): boolean {
  return (
    value === "" ||
    NEEDS_QUOTES.test(value) ||
    EDGE_SPACE.test(value) ||
    // bare, the reader would take the two single quotes off
    (value.startsWith("'") && value.endsWith("'"))
  );
}

/** A value as written: bare when that reads back unchanged, else a double-quoted JSON string literal. */
export function quoteValue(value: string): string {
  if (!needsQuotes(value)) return value;
  return JSON.stringify(value).replace(RAW_IN_JSON, (c) => `\\u${c.charCodeAt(0).toString(16).padStart(4, "0")}`);
}

/** A written value read back: double quotes as a JSON string literal, single quotes taken off, else trimmed. */
export function unquote(raw: string): string {
  const v = raw.trim();
  if (v.length >= 2 && v.startsWith('"') && v.endsWith('"')) {
    try {
      const parsed: unknown = JSON.parse(v);
      if (typeof parsed === "string") return parsed;
    } catch {
      // not a valid literal: the characters between the quotes as they stand
    }
    return v.slice(1, -1);
  }
  if (v.length >= 2 && v.startsWith("'") && v.endsWith("'")) return v.slice(1, -1);
  return v;
}

/** The front-matter lines of a header: its entries, the fences left out. */
function readEntries(lines: readonly string[]): FrontMatter {
  const data = new Map<string, FrontMatterValue>();
  let listKey: string | null = null;
  for (const line of lines) {
    if (line.trim() === "") continue;
    const item = listKey === null ? null : LIST_ITEM.exec(line);
    if (item) {
      (data.get(listKey!) as string[]).push(unquote(item[1]));
      continue;
    }
    const colon = line.indexOf(":");
    if (colon < 0) continue;
    const key = line.slice(0, colon).trim();
    const value = line.slice(colon + 1).trim();
    if (value === "") {
      data.set(key, []);
      listKey = key;
      continue;
    }
    listKey = null;
    if (value.startsWith("[") && value.endsWith("]")) {
      const items = value
        .slice(1, -1)
        .split(",")
        .map(unquote)
        .filter((part) => part !== "");
      data.set(key, items);
    } else {
      data.set(key, unquote(value));
    }
  }

  // Object.fromEntries defines own properties, so that a key such as "__proto__" stays an ordinary key.
  return Object.fromEntries(data);
}

/**
 * Splits a note's text into its front-matter data and its body. A text without both fences is all
 * body. `header` is the front matter as it stands in the file, from the opening fence to the end of
 * the closing one; the body keeps the file's own line endings.
 */
export function splitFrontMatter(text: string): { data: FrontMatter; body: string; header: string | null } {
  // A byte-order mark stands before the front matter in the file and belongs to the body read.
  if (text.startsWith("\uFEFF")) {
    const inner = splitFrontMatter(text.slice(1));
    return inner.header == null ? { data: {}, body: text, header: null } : { ...inner, body: `\uFEFF${inner.body}` };
  }
  const lines = text.split("\n");
  const bare = (line: string) => (line.endsWith("\r") ? line.slice(0, -1) : line);
  if (!FENCE.test(bare(lines[0]))) return { data: {}, body: text, header: null };
  const close = lines.findIndex((line, i) => i > 0 && FENCE.test(bare(line)));
  if (close < 0) return { data: {}, body: text, header: null };
  const data = readEntries(lines.slice(1, close).map(bare));
  // The header ends with the closing fence's own text; the body starts after that line's ending.
  let at = 0;
  for (let i = 0; i < close; i++) at += lines[i].length + 1;
  const header = text.slice(0, at + bare(lines[close]).length);
  let rest = close + 1 < lines.length ? text.slice(at + lines[close].length + 1) : "";
  // The writer puts exactly one empty line between the closing fence and the body; only that line is
  // taken off, so that a body which itself begins with empty lines reads back as it was saved.
  if (rest.startsWith("\r\n")) rest = rest.slice(2);
  else if (rest.startsWith("\n")) rest = rest.slice(1);
  return { data, body: rest, header };
}

/** Splits a note's text into its front-matter data and its body (see `splitFrontMatter`). */
export function parseFrontMatter(text: string): { data: FrontMatter; body: string } {
  const { data, body } = splitFrontMatter(text);
  return { data, body };
}

function sameValue(a: FrontMatterValue | undefined, b: WritableValue): boolean {
  if (a === undefined || b === null || b === undefined) return false;
  if (Array.isArray(b)) return Array.isArray(a) && a.length === b.length && a.every((x, i) => x === String(b[i]));
  return !Array.isArray(a) && a === String(b);
}

/**
 * The front matter for `entries` written over the header the note was read with: the lines of an
 * entry whose value is unchanged stay as they stood (with lines this reader does not take apart,
 * such as comments), a changed entry is written anew in place, a removed one goes, and new ones
 * follow: `id`, `title`, `created` and `updated` after the opening fence, others before the closing one.
 */
export function rewriteHeader(header: string, entries: ReadonlyArray<readonly [string, WritableValue]>): string {
  const eol = header.includes("\r\n") ? "\r\n" : "\n";
  const lines = header.split(/\r?\n/);
  const inner = lines.slice(1, -1);
  const old = readEntries(inner);
  const wanted = new Map(entries.filter(([, v]) => v !== null && v !== undefined));
  const written = new Set<string>();
  const out: string[] = [];
  let current: string | null = null; // the key whose lines are being read
  let keep = true;
  let listKey: string | null = null;
  for (const line of inner) {
    const item = listKey !== null && LIST_ITEM.test(line);
    const colon = line.indexOf(":");
    if (!item && colon >= 0 && line.trim() !== "") {
      const key = line.slice(0, colon).trim();
      listKey = line.slice(colon + 1).trim() === "" ? key : null;
      current = key;
      if (written.has(key) || !wanted.has(key)) keep = false;
      else if (sameValue(old[key], wanted.get(key))) keep = true;
      else {
        out.push(...frontMatterLines(key, wanted.get(key)));
        keep = false;
      }
      if (wanted.has(key)) written.add(key);
      if (keep) out.push(line);
      continue;
    }
    if (current !== null && item) {
      if (keep) out.push(line);
      continue;
    }
    out.push(line);
  }
  const core = ["id", "title", "created", "updated"].filter((k) => wanted.has(k) && !written.has(k));
  const head = core.flatMap((k) => frontMatterLines(k, wanted.get(k)));
  const more = [...wanted.keys()].filter((k) => !written.has(k) && !core.includes(k)).flatMap((k) => frontMatterLines(k, wanted.get(k)));
  return [lines[0], ...head, ...out, ...more, lines[lines.length - 1]].join(eol);
}

/** The front-matter lines of one entry: none for a missing value, block form for every list. */
export function frontMatterLines(key: string, value: WritableValue): string[] {
  if (value === null || value === undefined) return [];
  if (Array.isArray(value)) {
    if (value.length === 0) return [`${key}: []`];
    return [`${key}:`, ...value.map((item) => `  - ${quoteValue(String(item))}`)];
  }
  return [`${key}: ${quoteValue(String(value))}`];
}
