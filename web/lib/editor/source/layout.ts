// The layout of a note's Markdown body: its top-level constructs with their exact source ranges,
// so that a save can write every construct the user did not change as it stood, byte for byte.
// An item of a top-level list is a construct of its own (the editor shows each item as a block).
// Line endings are read through an LF view of the body; offsets always name the body as stored.
import MarkdownIt from "markdown-it";
import type Token from "markdown-it/lib/token.mjs";

export interface Segment {
  /** Start and end offsets in the body as stored. */
  start: number;
  end: number;
  /** The construct's type; "listItem" for an item of a top-level list. */
  kind: string;
  /** For list items: whether the list is ordered. */
  ordered: boolean;
  /**
   * Kept as source text in the editor: HTML, comments, reference and footnote definitions and
   * anything holding inline HTML or footnote references, which blocks cannot show without loss.
   */
  raw: boolean;
  /** The Markdown handed to the block parser: LF endings, reference links written inline. */
  display: string;
  /** The construct's plain text, for checking that its blocks lost nothing. */
  text: string;
  /** The construct's tokens (a list item's: its list's opening, then the item's), unless raw. */
  tokens?: Token[];
}

/** How the note writes what an edited block is written with, where the note shows it. */
export interface Conventions {
  eol: "\n" | "\r\n";
  /** The bullet list marker, or null when the note has no bullet list. */
  bullet: "-" | "*" | "+" | null;
  /** The thematic break as the note writes it, or null. */
  rule: string | null;
  /** The code fence character run, or null. */
  fence: "```" | "~~~" | null;
  /** A line break inside a paragraph: soft (a plain line end), a backslash, or two spaces. */
  breaks: "soft" | "backslash" | "spaces";
  /** Level 1 and 2 headings written underlined. */
  setext: boolean;
  /** The ordered list delimiter. */
  delimiter: "." | ")";
}

export interface Layout {
  body: string;
  segments: Segment[];
  /** Worked out when first read. */
  readonly conventions: Conventions;
}

// CommonMark with tables and strike-through; HTML recognised as HTML.
const parser = new MarkdownIt({ html: true, linkify: false });
// Every address counts: the structure is read here, nothing is rendered from it.
parser.validateLink = () => true;

/** Maps offsets of the LF view back to the body as stored (each CRLF counted as one LF there). */
function offsetMapper(body: string): { text: string; toStored: (n: number) => number } {
  if (!body.includes("\r\n")) return { text: body, toStored: (n) => n };
  const removed: number[] = []; // LF-view offsets of each "\n" that had a "\r" before it
  let k = 0;
  for (let i = body.indexOf("\r\n"); i >= 0; i = body.indexOf("\r\n", i + 2)) removed.push(i - k++);
  const text = body.replace(/\r\n/g, "\n");
  return {
    text,
    toStored: (n) => {
      let lo = 0;
      let hi = removed.length;
      while (lo < hi) {
        const mid = (lo + hi) >> 1;
        if (removed[mid] < n) lo = mid + 1;
        else hi = mid;
      }
      return n + lo;
    },
  };
}

/** The start offset of every line, a lone CR ending a line as the parser reads it. */
function lineStarts(text: string): number[] {
  const starts = [0];
  if (!text.includes("\r")) {
    for (let i = text.indexOf("\n"); i >= 0; i = text.indexOf("\n", i + 1)) starts.push(i + 1);
    return starts;
  }
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c === 10 || (c === 13 && text.charCodeAt(i + 1) !== 10)) starts.push(i + 1);
  }
  return starts;
}

interface Draft {
  first: number;
  last: number; // inclusive
  kind: string;
  ordered: boolean;
  tokens: Token[];
}

const KIND: Record<string, string> = {
  paragraph_open: "paragraph",
  heading_open: "heading",
  blockquote_open: "blockquote",
  table_open: "table",
  fence: "code",
  code_block: "code",
  html_block: "html",
  hr: "thematicBreak",
};

/** The tokens from `i` to the one that closes it. */
function span(tokens: Token[], i: number): Token[] {
  const open = tokens[i];
  if (open.nesting !== 1) return [open];
  for (let j = i + 1; j < tokens.length; j++) if (tokens[j].level === open.level && tokens[j].nesting === -1) return tokens.slice(i, j + 1);
  return tokens.slice(i);
}

function inlineText(tokens: Token[]): string {
  let out = "";
  for (const t of tokens) {
    if (t.type === "fence" || t.type === "code_block") out += t.content;
    if (t.type !== "inline" || !t.children) continue;
    let skip = 0;
    for (const c of t.children) {
      if (c.type === "image") continue; // its text is the picture's description, not shown
      if (skip) continue;
      if (c.type === "text" || c.type === "code_inline") out += c.content;
      else if (c.type === "softbreak" || c.type === "hardbreak") out += " ";
    }
  }
  return out;
}

const holdsHtml = (tokens: Token[]) => tokens.some((t) => t.type === "html_block" || t.children?.some((c) => c.type === "html_inline"));
const FOOTNOTE = /\[\^[^\]\s]+\]/;

function normalizeLabel(label: string): string {
  return label
    .replace(/[\t\n\r ]+/g, " ")
    .trim()
    .toLowerCase()
    .toUpperCase();
}

function destination(url: string, title: string | undefined): string {
  const dest = /[\s()<>]/.test(url) || url === "" ? `<${url.replace(/[<>]/g, (c) => encodeURI(c))}>` : url;
  return title ? `${dest} "${title.replace(/"/g, '\\"')}"` : dest;
}

type References = Record<string, { href: string; title?: string }>;

/** Reference-style links and images written inline through their definitions, for showing. */
function inlineReferences(source: string, refs: References): string {
  const find = (label: string) => refs[normalizeLabel(label)];
  return source.replace(/(!?)\[((?:[^\[\]\\]|\\.)*)\](?:\[((?:[^\[\]\\]|\\.)*)\])?(?![(:])/g, (whole, bang: string, text: string, label?: string) => {
    const def = find(label ? label : text);
    if (!def) return whole;
    return `${bang}[${text}](${destination(def.href, def.title)})`;
  });
}

function displayOf(d: Draft, source: string, refs: References): string {
  const only = d.tokens[0];
  if (only.type === "code_block") {
    const longest = Math.max(2, ...[...(only.content.match(/`+/g) ?? [])].map((r) => r.length));
    const fence = "`".repeat(longest + 1);
    return `${fence}\n${only.content.replace(/\n$/, "")}\n${fence}`;
  }
  if (only.type === "fence" || !source.includes("]") || Object.keys(refs).length === 0) return source;
  return inlineReferences(source, refs);
}

function detectConventions(body: string, text: string, drafts: Draft[], slice: (d: Draft) => string): Conventions {
  const crlf = (body.match(/\r\n/g) ?? []).length;
  const lf = (body.match(/\n/g) ?? []).length - crlf;
  const conv: Conventions = {
    eol: crlf > lf ? "\r\n" : "\n",
    bullet: null,
    rule: null,
    fence: null,
    breaks: "backslash",
    setext: false,
    delimiter: ".",
  };
  let soft = 0;
  let backslash = 0;
  let spaces = 0;
  let setext = 0;
  let atx = 0;
  for (const d of drafts) {
    for (const t of d.tokens) {
      if (t.type === "bullet_list_open" && conv.bullet == null) conv.bullet = t.markup as Conventions["bullet"];
      if (t.type === "hr" && conv.rule == null) conv.rule = slice(d).trim();
      if (t.type === "fence" && conv.fence == null && (t.markup.startsWith("```") || t.markup.startsWith("~~~")))
        conv.fence = t.markup.slice(0, 3) as "```" | "~~~";
      if (t.type === "heading_open" && (t.tag === "h1" || t.tag === "h2")) {
        if (t.markup === "=" || t.markup === "-") setext++;
        else atx++;
      }
      for (const c of t.children ?? []) if (c.type === "softbreak") soft++;
    }
    if (d.kind === "listItem" && d.ordered) {
      const m = slice(d).match(/^\d{1,9}([.)])/);
      if (m) conv.delimiter = m[1] as "." | ")";
    }
    if (d.kind !== "code" && d.kind !== "html") {
      const src = slice(d);
      backslash += (src.match(/\\\n(?=[^\n])/g) ?? []).length;
      spaces += (src.match(/\S {2,}\n(?=[^\n])/g) ?? []).length;
    }
  }
  void text;
  if (soft > 0 && backslash + spaces === 0) conv.breaks = "soft";
  else if (spaces > backslash) conv.breaks = "spaces";
  conv.setext = setext > 0 && atx === 0;
  return conv;
}

/** Constructs whose source ranges overlap become one raw construct. */
function disjoint(segments: Segment[]): Segment[] {
  const out: Segment[] = [];
  for (const s of segments) {
    const prev = out[out.length - 1];
    if (prev && s.start < prev.end) {
      out[out.length - 1] = { ...prev, end: Math.max(prev.end, s.end), kind: "html", raw: true, display: "", text: "", tokens: undefined };
    } else out.push(s);
  }
  return out;
}

/**
 * A page under test may name a text (`window.__orvaneParseFault`) whose presence in a body makes
 * reading it fail, to show how a pane carries a note that cannot be opened.
 */
function injectedFault(body: string): void {
  const fault = (globalThis as { __orvaneParseFault?: unknown }).__orvaneParseFault;
  if (typeof fault === "string" && fault !== "" && body.includes(fault)) throw new Error("injected parse failure");
}

/** The layout of `body`. */
export function layoutOf(body: string): Layout {
  injectedFault(body);
  const { text: lfText, toStored } = offsetMapper(body);
  // A byte-order mark stays outside every construct.
  const bom = lfText.startsWith("\uFEFF") ? 1 : 0;
  const text = bom ? lfText.slice(1) : lfText;
  const env: { references?: References } = {};
  const tokens = parser.parse(text, env);
  const refs = env.references ?? {};
  const starts = lineStarts(text);
  const lineEnd = (line: number) => {
    let e = line + 1 < starts.length ? starts[line + 1] - 1 : text.length;
    if (e > starts[line] && text[e - 1] === "\r") e--;
    return e;
  };
  const blank = (line: number) => text.slice(starts[line], lineEnd(line)).trim() === "";

  const drafts: Draft[] = [];
  const covered = new Uint8Array(starts.length);
  const add = (first: number, endLine: number, kind: string, ordered: boolean, toks: Token[]) => {
    for (let l = first; l < endLine && l < covered.length; l++) covered[l] = 1;
    let last = Math.min(endLine, starts.length) - 1;
    while (last > first && blank(last)) last--;
    if (last < first || blank(first)) return;
    drafts.push({ first, last, kind, ordered, tokens: toks });
  };
  for (let i = 0; i < tokens.length; i++) {
    const t = tokens[i];
    if (t.level !== 0 || t.nesting === -1 || !t.map) continue;
    const all = span(tokens, i);
    if (t.type === "bullet_list_open" || t.type === "ordered_list_open") {
      for (let j = 0; j < all.length; j++) {
        const item = all[j];
        if (item.type !== "list_item_open" || item.level !== 1 || !item.map) continue;
        let k = j + 1;
        while (k < all.length && !(all[k].level === 1 && all[k].type === "list_item_close")) k++;
        add(item.map[0], item.map[1], "listItem", t.type === "ordered_list_open", [t, ...all.slice(j, k + 1)]);
        j = k;
      }
    } else add(t.map[0], t.map[1], KIND[t.type] ?? t.type, false, all);
    i += all.length - 1;
  }
  // Lines no construct holds (reference definitions) are kept as raw source, never dropped.
  for (let l = 0; l < starts.length; l++) {
    if (covered[l] || blank(l)) continue;
    let e = l;
    while (e + 1 < starts.length && !covered[e + 1] && !blank(e + 1)) e++;
    drafts.push({ first: l, last: e, kind: "definition", ordered: false, tokens: [] });
    l = e;
  }
  drafts.sort((a, b) => a.first - b.first);

  // A construct starts at its first line's text, past the indentation; an indented code block's
  // indentation is its own (without it the code would read as a paragraph wherever it is written).
  const startOf = (d: Draft) =>
    starts[d.first] + (d.tokens[0]?.type === "code_block" ? 0 : (text.slice(starts[d.first], lineEnd(d.first)).match(/^[ \t]*/)?.[0].length ?? 0));
  const slice = (d: Draft) => text.slice(startOf(d), lineEnd(d.last));
  const segments = drafts.map((d): Segment => {
    const source = slice(d);
    const raw = d.kind === "html" || d.kind === "definition" || holdsHtml(d.tokens) || FOOTNOTE.test(source);
    let shown = raw ? "" : inlineText(d.tokens);
    if (d.kind === "listItem") shown = shown.replace(/^\s*\[[ xX]\]\s/, "");
    return {
      start: toStored(startOf(d) + bom),
      end: toStored(lineEnd(d.last) + bom),
      kind: d.kind,
      ordered: d.ordered,
      raw,
      display: raw ? "" : displayOf(d, source, refs),
      text: shown,
      ...(raw ? {} : { tokens: d.tokens }),
    };
  });
  // The ways of writing are only needed to save an edited block: they are worked out when first
  // asked for, not while the note is being shown.
  let conventions: Conventions | undefined;
  return {
    body,
    segments: disjoint(segments),
    get conventions() {
      return (conventions ??= detectConventions(body, text, drafts, slice));
    },
  };
}
