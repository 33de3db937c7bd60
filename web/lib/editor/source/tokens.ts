// A construct's blocks read straight from the layout's markdown-it tokens, for the constructs
// whose blocks can be told from their tokens alone: paragraphs, headings, code, rules, quotes, list
// items and table cells of plain inline text, emphasis, strike-through, code and links, and
// paragraphs of pictures alone. They come out exactly as the editor's own Markdown parse gives them,
// down to its ways (a line break is a "\n" on the text before it and a blank on the line after, a
// fence without a language is "text", a list item's later paragraphs are its children, code in a
// link leaves the link, a table's alignment is not kept, a linked picture loses its link). Anything
// else (pictures among text, entities, escapes, autolinks, callouts) answers null and is left to
// that parse.
import MarkdownIt from "markdown-it";
import type Token from "markdown-it/lib/token.mjs";

import { parseCalloutMarker } from "../callout";
import type { ParsedBlock } from "./blocks";
import { newBlockId } from "./ids";
import type { Segment } from "./layout";

type Styles = { bold?: true; italic?: true; strike?: true; code?: true };
interface Text {
  type: "text";
  text: string;
  styles: Styles;
}
interface Link {
  type: "link";
  href: string;
  content: Text[];
}

const COLORS = { backgroundColor: "default", textColor: "default", textAlignment: "left" } as const;
// Source the editor's parse reads its own way: entities and escapes (kept or read otherwise), tildes.
const UNSURE = /&#?\w+;|[\\~\u00a0]/;
// A line ending in one blank (kept by the editor's parse) or a tab.
const SPACED_END = /(?:^|[^ ]) \n|\t\n/;
const LIST_START = /^(?:[-*+]|\d{1,9}[.)])(?:[ \t]|$)/;
// Lines the editor's parse reads as a table's: a row between pipes, a delimiter line.
const TABLE_ROW = /^\s*\|(.+\|)+\s*$/;
const TABLE_DELIMITER = /^\s*\|?\s*:?-+:?\s*(\|\s*:?-+:?\s*)*\|?\s*$/;

// Thrown (one value, no stack to capture) when a construct cannot be told from its tokens.
const UNSUPPORTED = { unsupported: true };
const unsupported = (): never => {
  throw UNSUPPORTED;
};

function sameStyles(a: Styles, b: Styles): boolean {
  return a.bold === b.bold && a.italic === b.italic && a.strike === b.strike && a.code === b.code;
}

type Inline = Array<Text | Link>;

/**
 * The construct being read: whether every underscore in its source stands between two word
 * characters, where neither parse reads one as emphasis.
 */
const reading = { wordUnderscores: false, display: "" };

const linkText = new MarkdownIt().normalizeLinkText;

/**
 * An address as written in the source, which the editor's parse keeps, or null when it cannot be
 * told: the parser writes some addresses otherwise (percent-encoded, in punycode); one written so
 * in the source is as the parser gives it, another is its decoded form when the source holds that.
 */
function asWritten(address: string): string | null {
  if (!/%|xn--/.test(address) || reading.display.includes(`](${address}`)) return address;
  const decoded = linkText(address);
  return decoded !== address && !/%|xn--/.test(decoded) && reading.display.includes(`](${decoded}`) ? decoded : null;
}
const LONE_UNDERSCORE = /(?<!\w)_|_(?!\w)/;

/** The inline content of an `inline` token's children. */
function inlineContent(children: readonly Token[]): Inline {
  const out: Inline = [];
  let bold = 0;
  let italic = 0;
  let strike = 0;
  // The address of the link being read, and its part being filled: code in a link leaves the link
  // in the editor's parse, and the link goes on after it as another.
  let href: string | null = null;
  let part: Link | null = null;
  // In the editor's order of styles; code takes no other.
  const styles = (code: boolean): Styles =>
    code
      ? { code: true }
      : {
          ...(bold > 0 ? { bold: true as const } : {}),
          ...(italic > 0 ? { italic: true as const } : {}),
          ...(strike > 0 ? { strike: true as const } : {}),
        };
  const append = (into: Inline, text: string, s: Styles) => {
    const last = into[into.length - 1];
    if (last && last.type === "text" && sameStyles(last.styles, s)) last.text += text;
    else into.push({ type: "text", text, styles: s });
  };
  const push = (text: string, code = false) => {
    if (text === "") return;
    if (href == null || code) {
      part = null;
      append(out, text, styles(code));
      return;
    }
    if (!part) {
      part = { type: "link", href, content: [] };
      out.push(part);
    }
    append(part.content, text, styles(false));
  };
  for (const t of children) {
    switch (t.type) {
      case "text":
        // Emphasis marks the parser left as text may read otherwise in the editor's parse; an
        // underscore inside a word (snake_case) reads as text there too.
        if (t.content.includes("*") || (t.content.includes("_") && !reading.wordUnderscores)) unsupported();
        push(t.content);
        break;
      case "code_inline":
        push(t.content, true);
        break;
      case "strong_open":
        bold++;
        break;
      case "strong_close":
        bold--;
        break;
      case "em_open":
        italic++;
        break;
      case "em_close":
        italic--;
        break;
      case "s_open":
        strike++;
        break;
      case "s_close":
        strike--;
        break;
      case "link_open": {
        const to = asWritten(t.attrGet("href") ?? "");
        const last = out[out.length - 1];
        // An autolink, a nested link, an address the parser rewrote, or a link right after one
        // to the same address (the two would read as one).
        if (href != null || t.markup === "autolink" || t.markup === "linkify" || to == null) return unsupported();
        if (last && last.type === "link" && last.href === to) unsupported();
        href = to;
        break;
      }
      case "link_close":
        href = null;
        part = null;
        break;
      case "softbreak":
      case "hardbreak": {
        const last = out[out.length - 1];
        if (href != null || !last || last.type !== "text") unsupported();
        (last as Text).text += "\n";
        push(" ");
        break;
      }
      default:
        unsupported();
    }
  }
  return out;
}

const newId = newBlockId;

function inlineOf(tokens: readonly Token[], at: number, breaks = true): Inline {
  const t = tokens[at];
  if (!t || t.type !== "inline") unsupported();
  const children = t.children ?? [];
  // A heading's or list item's line break splits its text otherwise in the editor's parse.
  if (!breaks && children.some((c) => c.type === "softbreak" || c.type === "hardbreak")) unsupported();
  return inlineContent(children);
}

const INLINE_MARKS = new Set(["strong_open", "strong_close", "em_open", "em_close", "s_open", "s_close", "link_open", "link_close"]);

/** An item's inline tokens up to its first line break, and those after it (or null: one line). */
function firstLine(children: readonly Token[]): [readonly Token[], readonly Token[] | null] {
  let depth = 0;
  for (let k = 0; k < children.length; k++) {
    const c = children[k];
    if (c.type === "hardbreak") unsupported();
    if (INLINE_MARKS.has(c.type)) depth += c.nesting;
    if (c.type === "softbreak") {
      // A style or link across the break is split otherwise in the editor's parse.
      if (depth !== 0 || children.slice(k + 1).some((x) => x.type === "hardbreak")) unsupported();
      return [children.slice(0, k), children.slice(k + 1)];
    }
  }
  return [children, null];
}

/** A block quote of paragraphs: one quote block, its paragraphs' text a line apart. */
function quote(tokens: readonly Token[]): ParsedBlock {
  const content: Inline = [];
  for (let i = 1; i < tokens.length - 1; ) {
    if (tokens[i].type !== "paragraph_open") unsupported();
    const inline = inlineOf(tokens, i + 1);
    const last = content[content.length - 1];
    if (last) {
      if (last.type !== "text") unsupported();
      (last as Text).text += "\n";
    }
    for (const item of inline) {
      const end = content[content.length - 1];
      if (item.type === "text" && end && end.type === "text" && sameStyles(end.styles, item.styles)) end.text += item.text;
      else content.push(item);
    }
    i = closing(tokens, i);
  }
  const first = content[0];
  if (!first) unsupported();
  if (first.type === "text" && /^\s*\[!/.test(first.text)) return callout(content);
  return { id: newId(), type: "quote", props: { backgroundColor: "default", textColor: "default" }, content, children: [] };
}

/**
 * A quote whose text starts with a "[!type]" marker: a callout, its marker and icon taken out of
 * the text, and with them the line break after them when nothing else stood on their line.
 */
function callout(content: Inline): ParsedBlock {
  const first = content[0] as Text;
  const marker = first.text.startsWith("[!") && Object.keys(first.styles).length === 0 ? parseCalloutMarker(first.text) : null;
  if (!marker) return unsupported();
  let rest = first.text.slice(marker.length);
  if (rest.startsWith("\n")) rest = rest.slice(1);
  const out = rest === "" ? content.slice(1) : [{ ...first, text: rest }, ...content.slice(1)];
  if (out.length === 0) unsupported();
  return { id: newId(), type: "callout", props: { textAlignment: "left", variant: marker.variant, emoji: marker.emoji }, content: out, children: [] };
}

function codeBlock(t: Token): ParsedBlock {
  const language = (t.type === "fence" ? t.info.trim() : "") || "text";
  const text = t.content.replace(/\n$/, "");
  return { id: newId(), type: "codeBlock", props: { language }, content: text === "" ? [] : [{ type: "text", text, styles: {} }], children: [] };
}

/** The index after the token that closes the one at `at`. */
function closing(tokens: readonly Token[], at: number): number {
  const open = tokens[at];
  for (let j = at + 1; j < tokens.length; j++) if (tokens[j].level === open.level && tokens[j].nesting === -1) return j + 1;
  return unsupported();
}

const TASK = /^\[([ xX])\]\s+/;

/** The blocks of the list opened at `at`, its items' later blocks as their children. */
function listItems(tokens: readonly Token[], at: number, end: number, topLevel: boolean, display: string): ParsedBlock[] {
  const list = tokens[at];
  const ordered = list.type === "ordered_list_open";
  const out: ParsedBlock[] = [];
  for (let i = at + 1; i < end; ) {
    const item = tokens[i];
    if (item.type !== "list_item_open") unsupported();
    const close = closing(tokens, i);
    const number = topLevel || out.length === 0 ? Number(topLevel ? item.info : (list.attrGet("start") ?? 1)) : 1;
    out.push(listItem(tokens, i, close - 1, ordered, number, display));
    i = close;
  }
  return out;
}

function listItem(tokens: readonly Token[], open: number, close: number, ordered: boolean, number: number, display: string): ParsedBlock {
  let i = open + 1;
  let content: Inline = [];
  const children: ParsedBlock[] = [];
  let broken = false;
  if (i < close) {
    if (tokens[i].type !== "paragraph_open" || tokens[i + 1]?.type !== "inline") unsupported();
    const [line, rest] = firstLine(tokens[i + 1].children ?? []);
    content = inlineContent(line);
    // The editor's parse shows the lines after an item's first as a paragraph inside it, when
    // they are indented as its text is.
    if (rest) {
      const lines = display.split("\n");
      const column = /^\s*(?:[-*+]|\d{1,9}[.)])[ \t]+/.exec(lines[0])?.[0].length ?? Infinity;
      if (!/^ */.test(lines[1]) || /^ */.exec(lines[1])![0].length < column) unsupported();
      broken = true;
      children.push({ id: newId(), type: "paragraph", props: { ...COLORS }, content: inlineContent(rest), children: [] });
    }
    i = closing(tokens, i);
  }
  let afterList = false;
  while (i < close) {
    const t = tokens[i];
    const next = t.nesting === 1 ? closing(tokens, i) : i + 1;
    if (t.type === "bullet_list_open" || t.type === "ordered_list_open") {
      // After an item of several lines, the editor's parse lifts a nested list out of it.
      if (broken) unsupported();
      children.push(...listItems(tokens, i, next - 1, false, display));
      afterList = true;
    } else if (afterList) {
      // The editor's parse lifts what follows a nested list out of the item.
      unsupported();
    } else if (t.type === "paragraph_open") {
      children.push({ id: newId(), type: "paragraph", props: { ...COLORS }, content: inlineOf(tokens, i + 1), children: [] });
    } else if (t.type === "fence" || t.type === "code_block") {
      children.push(codeBlock(t));
    } else unsupported();
    i = next;
  }
  const first = content[0];
  const task = first && first.type === "text" ? TASK.exec(first.text) : null;
  if (task && first.type === "text") {
    // A task's later lines leave the item in the editor's parse.
    if (broken) unsupported();
    first.text = first.text.slice(task[0].length);
    if (first.text === "") content.shift();
    if (content.length === 0) unsupported();
    return { id: newId(), type: "checkListItem", props: { ...COLORS, checked: task[1] !== " " }, content, children };
  }
  if (ordered)
    return { id: newId(), type: "numberedListItem", props: number !== 1 ? { ...COLORS, start: number } : { ...COLORS }, content, children };
  return { id: newId(), type: "bulletListItem", props: { ...COLORS }, content, children };
}

/** A table line's cells as the editor's parse splits it: outer pipes dropped, each cell trimmed. */
function lineCells(line: string): string[] {
  let rest = line.trim();
  if (rest.startsWith("|")) rest = rest.slice(1);
  if (rest.endsWith("|")) rest = rest.slice(0, -1);
  const cells: string[] = [];
  let current = "";
  for (let i = 0; i < rest.length; i++) {
    if (rest[i] === "\\" && rest[i + 1] === "|") {
      current += "|";
      i++;
    } else if (rest[i] === "|") {
      cells.push(current.trim());
      current = "";
    } else current += rest[i];
  }
  cells.push(current.trim());
  return cells;
}

const onlyPictures = (children: readonly Token[]) => children.length > 0 && children.every((c) => c.type === "image");

/**
 * A table whose every line the editor's parse splits into the very cells read here; its first line
 * starts with a pipe and holds a heading (a table without one reads otherwise there).
 */
function table(display: string, tokens: readonly Token[]): ParsedBlock {
  const lines = display.split("\n");
  if (!lines[0].startsWith("|") || lines.some((l) => !l.includes("|"))) unsupported();
  const rows: Token[][] = [];
  for (const t of tokens) {
    if (t.type === "tr_open") rows.push([]);
    else if (t.type === "inline") rows[rows.length - 1]?.push(t);
  }
  // The heading, the delimiter line, then one line for each row.
  if (rows.length !== lines.length - 1) unsupported();
  const width = lineCells(lines[0]).length;
  if (lineCells(lines[0]).every((c) => c === "")) unsupported();
  const out = rows.map((cells, r) => {
    const theirs = lineCells(lines[r === 0 ? 0 : r + 1]);
    if (cells.length !== width) unsupported();
    return {
      cells: cells.map((cell, k) => {
        if (cell.content !== (theirs[k] ?? "")) unsupported();
        return {
          type: "tableCell",
          // A cell of pictures alone shows nothing in the editor's parse.
          content: onlyPictures(cell.children ?? []) ? [] : inlineContent(cell.children ?? []),
          props: { colspan: 1, rowspan: 1, backgroundColor: "default", textColor: "default", textAlignment: "left" },
        };
      }),
    };
  });
  const content = {
    type: "tableContent",
    columnWidths: new Array<undefined>(width).fill(undefined),
    headerRows: 1,
    // A table of its heading alone: every column is all headings too.
    ...(out.length === 1 ? { headerCols: width } : {}),
    rows: out,
  };
  return { id: newId(), type: "table", props: { textColor: "default" }, content, children: [] };
}

/**
 * A picture's address as the editor's parse reads it from the picture it makes in a page of its
 * own: an absolute address in its standard form, any other as written.
 */
function pictureAddress(src: string): string {
  try {
    return new URL(src).href;
  } catch {
    return src;
  }
}

/**
 * A paragraph of pictures alone (each perhaps a link's text, one blank between them): one image
 * block for each, named by its description; a picture's link and title are not kept.
 */
function pictures(tokens: readonly Token[]): ParsedBlock[] | null {
  const children = tokens[1]?.type === "inline" ? (tokens[1].children ?? []) : [];
  const out: ParsedBlock[] = [];
  for (let k = 0; k < children.length; k++) {
    const c = children[k];
    const between = out.length > 0 && k < children.length - 1;
    if (c.type === "text" && c.content === " " && between) continue;
    // Pictures a line apart: a paragraph of that line break between them.
    if (c.type === "softbreak" && between) {
      out.push({ id: newId(), type: "paragraph", props: { ...COLORS }, content: [{ type: "text", text: "\n", styles: {} }], children: [] });
      continue;
    }
    const linked = c.type === "link_open" && children[k + 1]?.type === "image" && children[k + 2]?.type === "link_close";
    const image = linked ? children[k + 1] : c;
    if (image.type !== "image") return null;
    const src = asWritten(image.attrGet("src") ?? "");
    if (src == null || /[\\&]/.test(image.content)) return null;
    out.push({
      id: newId(),
      type: "image",
      props: { textAlignment: "left", backgroundColor: "default", name: image.content, url: pictureAddress(src), caption: "", showPreview: true },
      children: [],
    });
    if (linked) k += 2;
  }
  return out.length > 0 ? out : null;
}

function build(segment: Segment, tokens: readonly Token[]): ParsedBlock[] {
  const first = tokens[0];
  switch (segment.kind) {
    case "paragraph":
      return pictures(tokens) ?? [{ id: newId(), type: "paragraph", props: { ...COLORS }, content: inlineOf(tokens, 1), children: [] }];
    case "table":
      return [table(segment.display, tokens)];
    case "heading": {
      const level = Number(first.tag.slice(1));
      const content = inlineOf(tokens, 1, false);
      if (content.length === 0) unsupported();
      return [{ id: newId(), type: "heading", props: { ...COLORS, level, isToggleable: false }, content, children: [] }];
    }
    case "code":
      return [codeBlock(first)];
    case "blockquote":
      return [quote(tokens)];
    case "thematicBreak":
      return [{ id: newId(), type: "divider", props: {}, children: [] }];
    case "listItem":
      // The list's opening, then the item: read as a list of that one item.
      return listItems(tokens, 0, tokens.length, true, segment.display);
    default:
      return unsupported();
  }
}

/**
 * Whether every link of the tokens is written inline in `display`, which the editor's parse reads
 * without the body's reference definitions: a link through a definition the layout could not
 * write inline would be text there.
 */
function linksInline(tokens: readonly Token[], display: string): boolean {
  // Links and pictures: each is written "[…](…)" when inline.
  let links = 0;
  for (const t of tokens) for (const c of t.children ?? []) if (c.type === "link_open" || c.type === "image") links++;
  if (links === 0) return true;
  if (/\]\[|\[\](?!\()/.test(display)) return false;
  let written = 0;
  for (let i = display.indexOf("]("); i >= 0; i = display.indexOf("](", i + 2)) written++;
  return written === links;
}

/** The blocks of `segment` read from its tokens, or null when they cannot be told from them. */
export function blocksFromTokens(segment: Segment): ParsedBlock[] | null {
  const tokens = segment.tokens;
  if (segment.raw || !tokens || tokens.length === 0) return null;
  const { display } = segment;
  if (segment.kind !== "code" && (UNSURE.test(display) || SPACED_END.test(display) || !linksInline(tokens, display))) return null;
  // A line that reads as a list item's start, or as a table's row or delimiter line, in the editor's
  // parse where it continues a paragraph here.
  if (segment.kind !== "code" && display.includes("\n")) {
    const lines = display.split("\n").map((l) => l.replace(/^[ \t]*(?:>[ \t]?)*/, ""));
    const inner = segment.kind === "listItem" ? tokens.slice(2) : tokens;
    if (lines.slice(1).some((l) => LIST_START.test(l)) && !inner.some((t) => t.type === "bullet_list_open" || t.type === "ordered_list_open"))
      return null;
    if (segment.kind !== "table" && lines.some((l, k) => (k > 0 && TABLE_ROW.test(l)) || (l.includes("|") && TABLE_DELIMITER.test(l)))) return null;
  }
  reading.wordUnderscores = display.includes("_") && !LONE_UNDERSCORE.test(display);
  reading.display = display;
  try {
    return build(segment, tokens);
  } catch (e) {
    if (e === UNSUPPORTED) return null;
    throw e;
  }
}
