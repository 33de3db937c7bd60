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

/** Splits a note's text into its front-matter data and its body. A text without both fences is all body. */
export function parseFrontMatter(text: string): { data: FrontMatter; body: string } {
  const lines = text.replace(/\r\n/g, "\n").split("\n");
  if (!FENCE.test(lines[0])) return { data: {}, body: text };
  const close = lines.findIndex((line, i) => i > 0 && FENCE.test(line));
  if (close < 0) return { data: {}, body: text };

  const data = new Map<string, FrontMatterValue>();
  let listKey: string | null = null;
  for (const line of lines.slice(1, close)) {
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
      const items = value.slice(1, -1).split(",").map(unquote).filter((part) => part !== "");
      data.set(key, items);
    } else {
      data.set(key, unquote(value));
    }
  }

  // The writer puts exactly one empty line between the closing fence and the body; only that line is
  // taken off, so that a body which itself begins with empty lines reads back as it was saved.
  const rest = lines.slice(close + 1).join("\n");
  // Object.fromEntries defines own properties, so that a key such as "__proto__" stays an ordinary key.
  return { data: Object.fromEntries(data), body: rest.startsWith("\n") ? rest.slice(1) : rest };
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
