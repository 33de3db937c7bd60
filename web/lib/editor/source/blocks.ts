// From a note's layout to the editor's blocks: each construct read from its tokens where they tell
// its blocks, else parsed by the editor's own Markdown parser, many at a time; all checked against
// the construct's text; a construct the blocks would lose something of becomes a raw block that
// holds its source.
import { newBlockId } from "./ids";
import type { Layout, Segment } from "./layout";
import { blocksFromTokens } from "./tokens";

/** The block that shows a construct as its source text. */
export const RAW_TYPE = "raw";

export interface ParsedBlock {
  id: string;
  type: string;
  props?: Record<string, unknown>;
  content?: unknown;
  children?: ParsedBlock[];
}

/** What of the editor the parse needs. */
export interface MarkdownParser {
  tryParseMarkdownToBlocks(markdown: string): ParsedBlock[];
}

// A paragraph that no Markdown of a note produces: it separates constructs parsed together.
const MARK = "\uE000\uE001\uE002";
const BATCH = 200;

function inlineText(content: unknown): string {
  if (typeof content === "string") return content;
  if (!Array.isArray(content)) {
    const rows = (content as { rows?: Array<{ cells?: unknown[] }> } | null)?.rows;
    return Array.isArray(rows)
      ? rows.map((r) => (r.cells ?? []).map((c) => inlineText((c as { content?: unknown })?.content ?? c)).join("")).join("")
      : "";
  }
  return content
    .map((c) => {
      if (typeof c === "string") return c;
      const item = c as { text?: unknown; content?: unknown };
      if (typeof item.text === "string") return item.text;
      return inlineText(item.content);
    })
    .join("");
}

/** The plain text of blocks, children included. */
export function blocksText(blocks: readonly ParsedBlock[]): string {
  return blocks.map((b) => inlineText(b.content) + blocksText(b.children ?? [])).join("");
}

const SPACE = /\s+/g;
const squeeze = (s: string) => s.replace(SPACE, "");

/** Whether `a` and `b` are the same text once all white space is taken out. */
function sameWithoutSpace(a: string, b: string): boolean {
  // the engine's own pass over each text outruns a character loop written here
  return a === b || squeeze(a) === squeeze(b);
}

// A callout's "[!type]" marker (and its icon) is read into the block's props, not its text.
const CALLOUT_MARKER = /^\s*\[!\s*[A-Za-z]+\s*\]\s?/;

/** Whether the blocks show all of the construct's text. */
function faithful(segment: Segment, blocks: readonly ParsedBlock[]): boolean {
  if (blocks.length === 0) return false;
  const text = blocksText(blocks);
  if (sameWithoutSpace(text, segment.text)) return true;
  if (blocks[0].type !== "callout" || !CALLOUT_MARKER.test(segment.text)) return false;
  const shown = squeeze(text);
  const rest = segment.text.replace(CALLOUT_MARKER, "");
  return shown === squeeze(rest) || shown === squeeze(rest.replace(/^\S+/, ""));
}

function parseOne(parser: MarkdownParser, segment: Segment): ParsedBlock[] | null {
  try {
    const blocks = parser.tryParseMarkdownToBlocks(segment.display);
    return faithful(segment, blocks) ? blocks : null;
  } catch {
    return null;
  }
}

/** Blocks for `segments` parsed together, or null when the parse did not keep them apart. */
function parseBatch(parser: MarkdownParser, segments: readonly Segment[]): ParsedBlock[][] | null {
  let blocks: ParsedBlock[];
  try {
    blocks = parser.tryParseMarkdownToBlocks(segments.map((s) => s.display).join(`\n\n${MARK}\n\n`));
  } catch {
    return null;
  }
  const out: ParsedBlock[][] = [[]];
  for (const block of blocks) {
    if (block.type === "paragraph" && inlineText(block.content) === MARK && !block.children?.length) out.push([]);
    else out[out.length - 1].push(block);
  }
  return out.length === segments.length ? out : null;
}

/**
 * The blocks of `segments` from the editor's parse, many in one call (each call costs much more
 * than the text it reads): where the parse does not keep a run apart, its halves are parsed apart,
 * down to one construct at a time. A construct whose blocks would lose text gets one raw block.
 */
function parseGroup(parser: MarkdownParser, layout: Layout, segments: readonly Segment[]): ParsedBlock[][] {
  if (segments.length === 0) return [];
  const batch = segments.length > 1 ? parseBatch(parser, segments) : null;
  if (!batch && segments.length > 2) {
    const half = segments.length >> 1;
    return [...parseGroup(parser, layout, segments.slice(0, half)), ...parseGroup(parser, layout, segments.slice(half))];
  }
  return segments.map((s, k) => {
    const mine = batch?.[k];
    const blocks = mine && faithful(s, mine) ? mine : parseOne(parser, s);
    return blocks ?? [rawBlock(segmentSource(layout, s))];
  });
}

/** A raw block holding `source` (LF endings). */
export function rawBlock(source: string): ParsedBlock {
  return { id: newBlockId(), type: RAW_TYPE, props: { source }, children: [] };
}

/** The source of segment `s` of `layout` as the raw block shows it. */
export function segmentSource(layout: Layout, s: Segment): string {
  return layout.body.slice(s.start, s.end).replace(/\r\n/g, "\n");
}

/**
 * The blocks of each segment, `from` to `to`, that its tokens tell (raw segments: one raw block),
 * or null where the editor's parse has to read it (`parsePending`).
 */
export function directSegments(layout: Layout, from = 0, to = layout.segments.length): Array<ParsedBlock[] | null> {
  const out: Array<ParsedBlock[] | null> = [];
  for (let i = from; i < to; i++) {
    const s = layout.segments[i];
    if (s.raw) {
      out.push([rawBlock(segmentSource(layout, s))]);
      continue;
    }
    const blocks = blocksFromTokens(s);
    out.push(blocks && faithful(s, blocks) ? blocks : null);
  }
  return out;
}

/** The blocks of the segments numbered `indexes` from the editor's parse, BATCH at a time from `from`. */
export function parsePending(parser: MarkdownParser, layout: Layout, indexes: readonly number[], from = 0, to = indexes.length): ParsedBlock[][] {
  const out: ParsedBlock[][] = [];
  for (let i = from; i < to; i += BATCH) {
    out.push(...parseGroup(parser, layout, indexes.slice(i, Math.min(to, i + BATCH)).map((k) => layout.segments[k])));
  }
  return out;
}

/**
 * The blocks of each segment, `from` to `to`: read from the segment's tokens where they tell them,
 * else from the editor's parse. Raw segments, and those whose blocks would lose text, get one raw
 * block.
 */
export function parseSegments(parser: MarkdownParser, layout: Layout, from = 0, to = layout.segments.length): ParsedBlock[][] {
  const result = directSegments(layout, from, to);
  const pending: number[] = [];
  result.forEach((blocks, k) => {
    if (!blocks) pending.push(from + k);
  });
  const parsed = parsePending(parser, layout, pending);
  pending.forEach((i, k) => (result[i - from] = parsed[k]));
  return result as ParsedBlock[][];
}
