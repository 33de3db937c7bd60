// What the Markdown viewer does to a note's text before it is rendered: image embeds and relative
// images are swapped for the object URLs the host resolved, and wiki links become ordinary links
// to a marker address that the viewer draws as a plain span. Code is left as written: nothing
// inside a fenced block or a code span is touched.
import { fileKindOf } from "@/lib/workspace";

/** The address prefix a wiki link is rewritten to; the rest is the percent-encoded target. */
export const WIKILINK_HREF_PREFIX = "#orv-wl:";

// "![[name]]" or "![[name|anything]]"; the name has no "]", "|" or line feed.
const EMBED = /!\[\[([^\]|\n]+?)(?:\|[^\]\n]*)?\]\]/g;
// "[[target]]" or "[[target|label]]", not directly after "!".
const WIKILINK = /(?<!!)\[\[([^\]\n]+?)\]\]/g;
// "![alt](url)" or "![alt](<url> "title")".
const IMAGE = /!\[([^\]]*)\]\([ \t]*(<[^>\n]*>|[^\s)]+)((?:[ \t]+(?:"[^"\n]*"|'[^'\n]*'))?[ \t]*)\)/g;
const SCHEME = /^[a-z][a-z0-9+.-]*:/i;

/** The text cut into pieces that are prose (`code` false) and pieces that are code, in order. */
export function splitCode(text: string): Array<{ text: string; code: boolean }> {
  const ranges: Array<[number, number]> = [];
  // fenced blocks: an opening run of three or more backticks or tildes (also inside quotes and
  // lists) up to a closing run of the same character at least as long, or the end of the text
  const lines = text.split("\n");
  let offset = 0;
  let open: { char: string; size: number; start: number } | null = null;
  const fenceOf = (line: string) => /^(?:[ \t]*>)*[ \t]*(`{3,}|~{3,})(.*)$/.exec(line.replace(/\r$/, ""));
  for (const line of lines) {
    const end = offset + line.length + 1;
    const fence = fenceOf(line);
    if (!open) {
      if (fence && !(fence[1][0] === "`" && fence[2].includes("`"))) open = { char: fence[1][0], size: fence[1].length, start: offset };
    } else if (fence && fence[1][0] === open.char && fence[1].length >= open.size && fence[2].trim() === "") {
      ranges.push([open.start, Math.min(end, text.length)]);
      open = null;
    }
    offset = end;
  }
  if (open) ranges.push([open.start, text.length]);

  // code spans: a run of backticks up to the next run of the same length within the paragraph
  const spans: Array<[number, number]> = [];
  const inFence = (i: number) => ranges.some(([s, e]) => i >= s && i < e);
  const tick = /`+/g;
  for (let m = tick.exec(text); m; m = tick.exec(text)) {
    if (inFence(m.index) || (m.index > 0 && text[m.index - 1] === "\\")) continue;
    const run = m[0];
    const close = new RegExp(`(?<!\`)${run}(?!\`)`, "g");
    close.lastIndex = m.index + run.length;
    const found = close.exec(text);
    if (!found || text.slice(m.index, found.index).includes("\n\n") || inFence(found.index)) continue;
    spans.push([m.index, found.index + run.length]);
    tick.lastIndex = found.index + run.length;
  }

  const all = [...ranges, ...spans].sort((a, b) => a[0] - b[0]);
  const out: Array<{ text: string; code: boolean }> = [];
  let at = 0;
  for (const [s, e] of all) {
    if (s < at) continue;
    if (s > at) out.push({ text: text.slice(at, s), code: false });
    out.push({ text: text.slice(s, e), code: true });
    at = e;
  }
  if (at < text.length) out.push({ text: text.slice(at), code: false });
  return out;
}

function prose(text: string): string[] {
  return splitCode(text)
    .filter((p) => !p.code)
    .map((p) => p.text);
}

const bare = (url: string) => (url.startsWith("<") ? url.slice(1, -1) : url);

/** Whether a Markdown image address is a workspace picture the host should resolve. */
export function isRelativeImageUrl(url: string): boolean {
  if (url === "" || SCHEME.test(url) || url.startsWith("//")) return false;
  const path = url.split(/[?#]/)[0];
  let decoded = path;
  try {
    decoded = decodeURIComponent(path);
  } catch {
    // the name as written
  }
  return fileKindOf(decoded) === "image";
}

export interface MarkdownRefs {
  /** Names of image embeds (trimmed), each once, in order. */
  embeds: string[];
  /** Relative picture addresses of Markdown images, as written, each once, in order. */
  images: string[];
}

/** What the host is asked to resolve for `text`. */
export function markdownRefs(text: string): MarkdownRefs {
  const embeds = new Set<string>();
  const images = new Set<string>();
  for (const part of prose(text)) {
    for (const m of part.matchAll(EMBED)) {
      const name = m[1].trim();
      if (name !== "" && fileKindOf(name) === "image") embeds.add(name);
    }
    for (const m of part.matchAll(IMAGE)) {
      const url = bare(m[2]);
      if (isRelativeImageUrl(url)) images.add(url);
    }
  }
  return { embeds: [...embeds], images: [...images] };
}

// Text put between "[" and "]" keeps its meaning: brackets and backslashes are escaped.
const escapeLabel = (s: string) => s.replace(/[\\[\]]/g, (c) => `\\${c}`);

/** The marker address of a wiki link's target. */
export function wikiLinkHref(target: string): string {
  return WIKILINK_HREF_PREFIX + encodeURIComponent(target).replace(/\(/g, "%28").replace(/\)/g, "%29");
}

/** The target of a marker address; null for any other address. */
export function wikiLinkTargetOf(href: string): string | null {
  if (!href.startsWith(WIKILINK_HREF_PREFIX)) return null;
  try {
    return decodeURIComponent(href.slice(WIKILINK_HREF_PREFIX.length));
  } catch {
    return null;
  }
}

function rewriteProse(part: string, embeds: ReadonlyMap<string, string>, images: ReadonlyMap<string, string>): string {
  return part
    .replace(EMBED, (whole, name: string) => {
      const url = embeds.get(name.trim());
      return url ? `![${escapeLabel(name.trim())}](${url})` : whole;
    })
    .replace(IMAGE, (whole, alt: string, url: string, title: string) => {
      const found = images.get(bare(url));
      return found ? `![${alt}](${found}${title})` : whole;
    })
    .replace(WIKILINK, (whole, inner: string) => {
      const bar = inner.indexOf("|");
      const target = (bar < 0 ? inner : inner.slice(0, bar)).trim();
      const label = bar < 0 ? target : inner.slice(bar + 1).trim();
      if (target === "" || label === "") return whole;
      return `[${escapeLabel(label)}](${wikiLinkHref(target)})`;
    });
}

/**
 * `text` as it is rendered: resolved embeds and images (by name and by address as written) use
 * their object URLs, unresolved ones stay as written, and every wiki link with a target and a
 * label becomes "[label](#orv-wl:<target>)".
 */
export function prepareMarkdown(text: string, resolved: { embeds?: ReadonlyMap<string, string>; images?: ReadonlyMap<string, string> } = {}): string {
  const embeds = resolved.embeds ?? new Map<string, string>();
  const images = resolved.images ?? new Map<string, string>();
  return splitCode(text)
    .map((p) => (p.code ? p.text : rewriteProse(p.text, embeds, images)))
    .join("");
}
