// A changed block's Markdown. The library's export writes a list item's nested paragraph, code
// block or quote after the list, outside the item, writes every item tight, and numbers a list
// that starts at 0 from 1. Here a list item is exported on its own and each block nested in it is
// written inside it (indented to the item's text), a blank line before it where the note had one,
// and an ordered item keeps the number it starts at.
import MarkdownIt from "markdown-it";
import type Token from "markdown-it/lib/token.mjs";

import { escapeBlock } from "./escape";

/** How a list item of the note spaces the blocks nested in it, in order. */
export interface ItemSpacing {
  /**
   * `bare`: a code fence written without a language (the export names it "text"); `continues`:
   * the later lines of the item's first paragraph, which the editor shows as a paragraph nested
   * in the item.
   */
  children: Array<{ blank: boolean; spacing: ItemSpacing | null; bare?: boolean; continues?: boolean }>;
}

export interface ExportableBlock {
  type: string;
  props?: Record<string, unknown>;
  content?: unknown;
  children?: ExportableBlock[];
}

const LIST_ITEMS = new Set(["bulletListItem", "numberedListItem", "checkListItem", "toggleListItem"]);
const MARKER = /^ *(?:[*+-]|\d{1,9}[.)]) +/;
const NUMBER = /^( *)\d{1,9}(?=[.)])/;

/** `text` with an ordered item's number set to the one the block starts at. */
function numbered(block: ExportableBlock, text: string, at: number | null): string {
  if (block.type !== "numberedListItem" || at == null) return text;
  return text.replace(NUMBER, (_m, lead: string) => `${lead}${at}`);
}

const startOf = (block: ExportableBlock): number | null => {
  const start = block.props?.start;
  return typeof start === "number" && Number.isInteger(start) && start >= 0 ? start : null;
};

/**
 * The Markdown of `block`: `exportOne` (the library's export of one block) for the block itself,
 * a list item's nested blocks written inside it with `spacing` (the note's, where known).
 */
export function blockMarkdown<B extends ExportableBlock>(
  block: B,
  exportOne: (block: B) => string,
  spacing: ItemSpacing | null = null,
  at = startOf(block),
): string {
  const children = (block.children ?? []) as B[];
  if (!LIST_ITEMS.has(block.type) || children.length === 0) return numbered(block, exportOne(block), at);
  const head = numbered(block, exportOne({ ...block, children: [] }), at).replace(/\n+$/, "");
  const marker = MARKER.exec(head);
  if (!marker) return exportOne(block);
  const pad = " ".repeat(marker[0].length);
  let out = head;
  let number: number | null = null;
  let blank: boolean | null = null;
  children.forEach((child, k) => {
    const own = spacing?.children[k] ?? null;
    number = child.type === "numberedListItem" ? (startOf(child) ?? (number == null ? 1 : number + 1)) : null;
    let text = blockMarkdown(child, exportOne, own?.spacing ?? null, number).replace(/\n+$/, "");
    if (own?.bare && child.type === "codeBlock") text = text.replace(/^(`{3,}|~{3,})text\n/, "$1\n");
    const previous = k === 0 ? null : children[k - 1];
    const list =
      (LIST_ITEMS.has(child.type) && (previous == null || LIST_ITEMS.has(previous.type))) || (!!own?.continues && child.type === "paragraph");
    // A nested block other than an item needs a blank line before it (it would continue the text
    // before it otherwise); an item has the one the note had there, else the one before it.
    blank = own ? own.blank : blank;
    out += !list || blank ? "\n\n" : "\n";
    out += text
      .split("\n")
      .map((line) => (line === "" ? line : pad + line))
      .join("\n");
  });
  return `${out}\n`;
}

let reader: MarkdownIt | null = null;

const BLOCK = /^(?:paragraph|heading|blockquote|bullet_list|ordered_list|table)_open$|^(?:fence|code_block|hr|html_block)$/;

function spacingAt(tokens: Token[], item: number, lines: string[]): ItemSpacing | null {
  const level = tokens[item].level;
  const blankBefore = (t: Token) => !!t.map && t.map[0] > 0 && lines[t.map[0] - 1].trim() === "";
  const children: ItemSpacing["children"] = [];
  let first = true;
  for (let i = item + 1; i < tokens.length; i++) {
    const t = tokens[i];
    if (t.level === level && t.type === "list_item_close") break;
    if (t.level !== level + 1 || !BLOCK.test(t.type)) continue;
    if (first) {
      // The item's first paragraph is the item's own text.
      if (t.type !== "paragraph_open") return null;
      first = false;
      if (t.map && t.map[1] - t.map[0] > 1) children.push({ blank: false, spacing: null, continues: true });
      continue;
    }
    if (t.type === "bullet_list_open" || t.type === "ordered_list_open") {
      for (let j = i + 1; j < tokens.length && !(tokens[j].level === t.level && tokens[j].nesting === -1); j++)
        if (tokens[j].type === "list_item_open" && tokens[j].level === t.level + 1)
          children.push({ blank: blankBefore(tokens[j]), spacing: spacingAt(tokens, j, lines) });
    } else children.push({ blank: blankBefore(t), spacing: null, bare: t.type === "fence" && t.info.trim() === "" });
  }
  return children.length > 0 ? { children } : null;
}

/** How the first list item of `source` (a list item's construct) spaces its nested blocks, or null. */
export function itemSpacing(source: string): ItemSpacing | null {
  reader ??= new MarkdownIt({ html: true });
  const text = source.replace(/\r\n?/g, "\n");
  let tokens: Token[];
  try {
    tokens = reader.parse(text, {});
  } catch {
    return null;
  }
  const item = tokens.findIndex((t) => t.type === "list_item_open");
  return item < 0 ? null : spacingAt(tokens, item, text.split("\n"));
}

/** What the export reads of an editor: its blocks and its export of one. */
export interface BlockExporter<B extends ExportableBlock> {
  getBlock(id: string): B | undefined;
  blocksToMarkdownLossy(blocks: B[]): string;
}

/** The Markdown of block `id` of `editor` as a changed block is written: its text escaped, a raw block's source as it is. */
export function exportedBlock<B extends ExportableBlock>(editor: BlockExporter<B>, id: string, spacing: ItemSpacing | null = null): string {
  const block = editor.getBlock(id);
  if (!block) return "";
  if (block.type === "raw") return String((block.props as { source?: unknown } | undefined)?.source ?? "");
  return blockMarkdown(escapeBlock(block), (b) => editor.blocksToMarkdownLossy([b]), spacing);
}
