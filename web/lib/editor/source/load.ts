// Building a note's source document: from a fresh parse of its body, or, when the editor opened
// from the sidecar's blocks, by matching those blocks to the body's constructs.
import { directSegments, parsePending, type MarkdownParser, type ParsedBlock } from "./blocks";
import { SourceDocument, type Group } from "./document";
import { newBlockId } from "./ids";
import { layoutOf, type Layout } from "./layout";

const newId = newBlockId;

/** A block's content without ids, to tell whether two blocks show the same thing. */
export function fingerprint(block: ParsedBlock): string {
  return JSON.stringify(block, (key, value) => (key === "id" ? undefined : value));
}

/** What an edited block's own source is read back with: the parser, the body's reference definitions. */
function readerOf(parser: MarkdownParser, layout: Layout): { parser: MarkdownParser; definitions: string } {
  const definitions = layout.segments
    .filter((s) => s.kind === "definition")
    .map((s) => layout.body.slice(s.start, s.end))
    .join("\n");
  return { parser, definitions };
}

const yieldToPage = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

/** Set when the editor that asked for a parse went away: the rest of the work is dropped. */
export interface LoadSignal {
  aborted: boolean;
}

export class LoadAborted extends Error {
  constructor() {
    super("the note's editor went away");
  }
}

/**
 * Parses the layout's segments a batch at a time, letting the page run between batches: first
 * every segment its tokens tell, then all the others through the editor's parse together (one
 * call of that parse costs far more than the text it reads, so they are not parsed where they stand).
 */
async function parseAll(parser: MarkdownParser, layout: Layout, budgetMs: number, signal?: LoadSignal): Promise<ParsedBlock[][]> {
  const out: Array<ParsedBlock[] | null> = [];
  let since = performance.now();
  const breathe = async () => {
    if (performance.now() - since > budgetMs) {
      await yieldToPage();
      if (signal?.aborted) throw new LoadAborted();
      since = performance.now();
    }
  };
  const step = 200;
  for (let i = 0; i < layout.segments.length; i += step) {
    out.push(...directSegments(layout, i, Math.min(layout.segments.length, i + step)));
    await breathe();
  }
  const pending: number[] = [];
  out.forEach((blocks, i) => {
    if (!blocks) pending.push(i);
  });
  const batch = 200;
  for (let k = 0; k < pending.length; k += batch) {
    const parsed = parsePending(parser, layout, pending, k, Math.min(pending.length, k + batch));
    parsed.forEach((blocks, j) => (out[pending[k + j]] = blocks));
    await breathe();
  }
  return out as ParsedBlock[][];
}

/** The blocks to show for `body` and the source document that writes them back. */
export async function loadFromMarkdown(
  parser: MarkdownParser,
  body: string,
  budgetMs = 40,
  signal?: LoadSignal,
): Promise<{ blocks: ParsedBlock[]; source: SourceDocument }> {
  const layout = layoutOf(body);
  const parsed = await parseAll(parser, layout, budgetMs, signal);
  const groups: Group[] = [];
  const blocks: ParsedBlock[] = [];
  parsed.forEach((segmentBlocks, i) => {
    const s = layout.segments[i];
    for (const b of segmentBlocks) if (!b.id) b.id = newId();
    blocks.push(...segmentBlocks);
    groups.push({ start: s.start, end: s.end, ids: segmentBlocks.map((b) => b.id), nodes: [] });
  });
  return { blocks, source: new SourceDocument(layout, groups, readerOf(parser, layout)) };
}

/** Pairs of equal items (index in `a`, index in `b`) in order: a longest common subsequence. */
function matches(a: readonly string[], b: readonly string[]): Array<[number, number]> {
  const pairs: Array<[number, number]> = [];
  let lo = 0;
  while (lo < a.length && lo < b.length && a[lo] === b[lo]) pairs.push([lo, lo++]);
  let ea = a.length;
  let eb = b.length;
  const tail: Array<[number, number]> = [];
  while (ea > lo && eb > lo && a[ea - 1] === b[eb - 1]) tail.push([--ea, --eb]);
  const n = ea - lo;
  const m = eb - lo;
  if (n > 0 && m > 0 && n * m <= 4_000_000) {
    const width = m + 1;
    const table = new Uint32Array((n + 1) * width);
    for (let i = n - 1; i >= 0; i--) {
      for (let j = m - 1; j >= 0; j--) {
        table[i * width + j] =
          a[lo + i] === b[lo + j] ? table[(i + 1) * width + j + 1] + 1 : Math.max(table[(i + 1) * width + j], table[i * width + j + 1]);
      }
    }
    for (let i = 0, j = 0; i < n && j < m; ) {
      if (a[lo + i] === b[lo + j]) pairs.push([lo + i++, lo + j++]);
      else if (table[(i + 1) * width + j] >= table[i * width + j + 1]) i++;
      else j++;
    }
  }
  return pairs.concat(tail.reverse());
}

/**
 * The source document for an editor that opened from `initial` (the sidecar's blocks, saved for
 * this very body): each construct whose parse equals a run of the initial blocks is paired with
 * that run; what lies between paired ones is one group of its source range and blocks.
 */
export async function loadForBlocks(
  parser: MarkdownParser,
  body: string,
  initial: readonly ParsedBlock[],
  budgetMs = 40,
  signal?: LoadSignal,
): Promise<SourceDocument> {
  const layout = layoutOf(body);
  const parsed = await parseAll(parser, layout, budgetMs, signal);
  const flat: Array<{ segment: number; print: string }> = [];
  parsed.forEach((bs, segment) => bs.forEach((b) => flat.push({ segment, print: fingerprint(b) })));
  const pairs = matches(
    flat.map((f) => f.print),
    initial.map(fingerprint),
  );
  const partner = new Map<number, number>(pairs);
  // A segment is paired when all its blocks pair, in order, with consecutive initial blocks.
  const paired: Array<[number, number] | null> = parsed.map(() => null);
  let at = 0;
  parsed.forEach((bs, segment) => {
    const first = partner.get(at);
    let ok = bs.length > 0 && first != null;
    for (let k = 0; ok && k < bs.length; k++) ok = partner.get(at + k) === first! + k;
    if (ok) paired[segment] = [first!, first! + bs.length];
    at += bs.length;
  });
  const groups: Group[] = [];
  const idsOf = (from: number, to: number) => initial.slice(from, to).map((b) => b.id);
  let prevSegment = -1;
  let prevBlock = 0;
  const closeGap = (segment: number, block: number) => {
    // The segments and blocks between two paired ones.
    const from = prevSegment + 1;
    if (from < segment) {
      const range = { start: layout.segments[from].start, end: layout.segments[segment - 1].end };
      if (block > prevBlock) groups.push({ ...range, ids: idsOf(prevBlock, block), nodes: [] });
      else if (groups.length > 0)
        groups[groups.length - 1].end = range.end; // keep its text with the construct before
      else if (segment < layout.segments.length) pendingStart = range.start;
    }
  };
  let pendingStart: number | null = null;
  paired.forEach((p, segment) => {
    if (!p || p[0] < prevBlock) return;
    closeGap(segment, p[0]);
    groups.push({ start: pendingStart ?? layout.segments[segment].start, end: layout.segments[segment].end, ids: idsOf(p[0], p[1]), nodes: [] });
    pendingStart = null;
    prevSegment = segment;
    prevBlock = p[1];
  });
  closeGap(layout.segments.length, initial.length);
  return new SourceDocument(layout, groups, readerOf(parser, layout));
}
