// A construct's blocks read straight from the layout's markdown-it tokens, for the constructs
// whose blocks can be told from their tokens alone: paragraphs, headings, code, rules and list
// items of plain inline text, emphasis, strike-through, code and links. They come out exactly as
// the editor's own Markdown parse gives them, down to its ways (a line break is a "\n" on the text
// before it and a blank on the line after, a fence without a language is "text", a list item's
// later paragraphs are its children). Anything else (images, entities, escapes, autolinks, quotes,
// tables) answers null and is left to that parse.
import type Token from "markdown-it/lib/token.mjs";

import type { ParsedBlock } from "./blocks";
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
const UNSURE = /[&\\~\u00a0]/;

class Unsupported extends Error {}
const unsupported = (): never => {
  throw new Unsupported();
};

function sameStyles(a: Styles, b: Styles): boolean {
  return a.bold === b.bold && a.italic === b.italic && a.strike === b.strike && a.code === b.code;
}

/** The inline content of an `inline` token's children. */
function inlineContent(children: readonly Token[]): Array<Text | Link> {
  const out: Array<Text | Link> = [];
  let bold = 0;
  let italic = 0;
  let strike = 0;
  let link: Link | null = null;
  // In the editor's order of styles.
  // Code takes no other style.
  const styles = (code: boolean): Styles =>
    code ? { code: true } : {
    ...(bold > 0 ? { bold: true as const } : {}),
    ...(italic > 0 ? { italic: true as const } : {}),
    ...(strike > 0 ? { strike: true as const } : {}),
  };
  const push = (text: string, code = false) => {
    if (text === "") return;
    const into: Array<Text | Link> = link ? link.content : out;
    const s = styles(code);
    const last = into[into.length - 1];
    if (last && last.type === "text" && sameStyles(last.styles, s)) last.text += text;
    else into.push({ type: "text", text, styles: s });
  };
  for (const t of children) {
    switch (t.type) {
      case "text":
        // Emphasis marks the parser left as text may read otherwise in the editor's parse.
        if (/[*_]/.test(t.content)) unsupported();
        push(t.content);
        break;
      case "code_inline":
        // Code in a link loses the link in the editor's parse.
        if (link) unsupported();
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
        const href = t.attrGet("href") ?? "";
        // An autolink, a nested link, or an address the parser rewrote.
        if (link || t.markup === "autolink" || t.markup === "linkify" || /%|xn--/.test(href)) unsupported();
        link = { type: "link", href, content: [] };
        out.push(link);
        break;
      }
      case "link_close":
        if (!link || link.content.length === 0) unsupported();
        link = null;
        break;
      case "softbreak":
      case "hardbreak": {
        const last = out[out.length - 1];
        if (link || !last || last.type !== "text") unsupported();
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

const newId = () => crypto.randomUUID();

function inlineOf(tokens: readonly Token[], at: number, breaks = true): Array<Text | Link> {
  const t = tokens[at];
  if (!t || t.type !== "inline") unsupported();
  const children = t.children ?? [];
  // A heading's or list item's line break splits its text otherwise in the editor's parse.
  if (!breaks && children.some((c) => c.type === "softbreak" || c.type === "hardbreak")) unsupported();
  return inlineContent(children);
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
function listItems(tokens: readonly Token[], at: number, end: number, topLevel: boolean): ParsedBlock[] {
  const list = tokens[at];
  const ordered = list.type === "ordered_list_open";
  const out: ParsedBlock[] = [];
  for (let i = at + 1; i < end; ) {
    const item = tokens[i];
    if (item.type !== "list_item_open") unsupported();
    const close = closing(tokens, i);
    out.push(listItem(tokens, i, close - 1, ordered, topLevel || out.length === 0 ? Number(topLevel ? item.info : (list.attrGet("start") ?? 1)) : 1));
    i = close;
  }
  return out;
}

function listItem(tokens: readonly Token[], open: number, close: number, ordered: boolean, number: number): ParsedBlock {
  let i = open + 1;
  let content: Array<Text | Link> = [];
  if (i < close) {
    if (tokens[i].type !== "paragraph_open") unsupported();
    content = inlineOf(tokens, i + 1, false);
    i = closing(tokens, i);
  }
  const children: ParsedBlock[] = [];
  let afterList = false;
  while (i < close) {
    const t = tokens[i];
    const next = t.nesting === 1 ? closing(tokens, i) : i + 1;
    if (t.type === "bullet_list_open" || t.type === "ordered_list_open") {
      children.push(...listItems(tokens, i, next - 1, false));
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
    first.text = first.text.slice(task[0].length);
    if (first.text === "") content.shift();
    if (content.length === 0) unsupported();
    return { id: newId(), type: "checkListItem", props: { ...COLORS, checked: task[1] !== " " }, content, children };
  }
  if (ordered) return { id: newId(), type: "numberedListItem", props: number !== 1 ? { ...COLORS, start: number } : { ...COLORS }, content, children };
  return { id: newId(), type: "bulletListItem", props: { ...COLORS }, content, children };
}

function build(segment: Segment, tokens: readonly Token[]): ParsedBlock[] {
  const first = tokens[0];
  switch (segment.kind) {
    case "paragraph":
      return [{ id: newId(), type: "paragraph", props: { ...COLORS }, content: inlineOf(tokens, 1), children: [] }];
    case "heading": {
      const level = Number(first.tag.slice(1));
      const content = inlineOf(tokens, 1, false);
      if (content.length === 0) unsupported();
      return [{ id: newId(), type: "heading", props: { ...COLORS, level, isToggleable: false }, content, children: [] }];
    }
    case "code":
      return [codeBlock(first)];
    case "thematicBreak":
      return [{ id: newId(), type: "divider", props: {}, children: [] }];
    case "listItem":
      // The list's opening, then the item: read as a list of that one item.
      return listItems(tokens, 0, tokens.length, true);
    default:
      return unsupported();
  }
}

/** The blocks of `segment` read from its tokens, or null when they cannot be told from them. */
export function blocksFromTokens(segment: Segment): ParsedBlock[] | null {
  const tokens = segment.tokens;
  if (segment.raw || !tokens || tokens.length === 0) return null;
  if (segment.kind !== "code" && UNSURE.test(segment.display)) return null;
  try {
    return build(segment, tokens);
  } catch (e) {
    if (e instanceof Unsupported) return null;
    throw e;
  }
}
