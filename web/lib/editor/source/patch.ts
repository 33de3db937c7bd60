// An edited block written as the user wrote it: the construct's own source with the change the user
// typed applied to it as text, in place of the editor's export of the whole block. The text the
// block shows before and after the edit is compared; the part that differs is found in the source
// (the characters around it lined up with the characters of the source, syntax skipped), replaced
// there, and the result is read back: it is kept only when it shows exactly the edited block.
// Anything the source cannot take so (a new paragraph, a changed style) answers null, and the
// block is exported as before.
import { parseSegments, type MarkdownParser, type ParsedBlock } from "./blocks";
import type { DocNode } from "./document";
import { escapeTyped } from "./escape";
import type { Conventions } from "./layout";
import { layoutOf } from "./layout";
import { NodeBuilder } from "./nodes";

/** The parts of an editing state's node that the comparison reads. */
interface Shown extends DocNode {
  readonly isText: boolean;
  readonly isTextblock: boolean;
  readonly text?: string;
  readonly marks: ReadonlyArray<{ type: { name: string }; attrs: Record<string, unknown> }>;
  readonly type: { readonly name: string; readonly schema?: unknown };
}

// Between two text blocks of one block (an item's paragraphs, a table's cells): no character a
// source holds, so an edit that makes a new one is not taken for typed text.
const BLOCK_GAP = "\u0001";
const SPACE = /\s/;
// Candidates tried for one edit, at most: past them the block is exported.
const MAX_TRIES = 64;
// The largest line-up of the edited span with its source worked out character by character.
const MAX_CELLS = 2_000_000;

/** The text `node` shows: its text, a line break as "\n", text blocks apart. */
function shownText(node: Shown): string {
  const parts: string[] = [];
  let blocks = 0;
  const walk = (n: Shown) => {
    if (n.isText) {
      parts.push(n.text ?? "");
      return;
    }
    if (n.type.name === "hardBreak") {
      parts.push("\n");
      return;
    }
    if (n.isTextblock && blocks++ > 0) parts.push(BLOCK_GAP);
    for (let i = 0; i < n.childCount; i++) walk(n.child(i) as Shown);
  };
  walk(node);
  return parts.join("");
}

/** For each character of `shownText(node)`, the styles it is shown with. */
function shownStyles(node: Shown): string[] {
  const out: string[] = [];
  let blocks = 0;
  const walk = (n: Shown) => {
    if (n.isText) {
      const style = JSON.stringify(n.marks.map((m) => [m.type.name, sorted(m.attrs)]));
      for (let i = 0; i < (n.text ?? "").length; i++) out.push(style);
      return;
    }
    if (n.type.name === "hardBreak") {
      out.push("");
      return;
    }
    if (n.isTextblock && blocks++ > 0) out.push("");
    for (let i = 0; i < n.childCount; i++) walk(n.child(i) as Shown);
  };
  walk(node);
  return out;
}

// The marks a style is written with, tried in this order where a span's style changed.
const STYLE_MARKS = ["**", "*", "~~", "`", "***", "__", "_"];

/**
 * The source with a change of style only (the same text, some of it styled otherwise) written as
 * the style's marks around the span whose style changed, or taken away from around it; null when
 * no such change shows `want`.
 */
function restyled(base: string, before: readonly DocNode[], after: readonly DocNode[], text: string, check: (source: string) => boolean): string | null {
  const was = before.flatMap((n, i) => (i > 0 ? [""] : []).concat(shownStyles(n as Shown)));
  const now = after.flatMap((n, i) => (i > 0 ? [""] : []).concat(shownStyles(n as Shown)));
  if (was.length !== text.length || now.length !== text.length) return null;
  let p = 0;
  while (p < text.length && was[p] === now[p]) p++;
  let q = text.length;
  while (q > p && was[q - 1] === now[q - 1]) q--;
  // The span without its blanks at either end: marks go around the words.
  while (p < q && (SPACE.test(text[p]) || text[p] === BLOCK_GAP)) p++;
  while (q > p && (SPACE.test(text[q - 1]) || text[q - 1] === BLOCK_GAP)) q--;
  if (p >= q) return null;
  const mask = syntaxMask(base);
  const pairs = lineUp(text, base, mask);
  if (!pairs || pairs[p] < 0 || pairs[q - 1] < 0) return null;
  const start = pairs[p];
  const end = pairs[q - 1] + 1;
  for (const mark of STYLE_MARKS) {
    const added = base.slice(0, start) + mark + base.slice(start, end) + mark + base.slice(end);
    if (check(added)) return added;
    if (base.slice(start - mark.length, start) === mark && base.slice(end, end + mark.length) === mark) {
      const taken = base.slice(0, start - mark.length) + base.slice(start, end) + base.slice(end + mark.length);
      if (check(taken)) return taken;
    }
  }
  return null;
}

const sorted = (value: unknown): unknown => {
  if (Array.isArray(value)) return value.map(sorted);
  if (value && typeof value === "object") {
    const out: Record<string, unknown> = {};
    for (const key of Object.keys(value).sort()) if (key !== "id") out[key] = sorted((value as Record<string, unknown>)[key]);
    return out;
  }
  return value;
};

/**
 * What `node` shows, as one text: kinds, attributes (ids aside), styles and text; blanks at the
 * ends of a text block and the one after a line break left out (neither is seen, and Markdown
 * keeps neither).
 */
function shownForm(node: Shown): string {
  if (node.isTextblock) {
    const runs: Array<[string, string]> = [];
    for (let i = 0; i < node.childCount; i++) {
      const c = node.child(i) as Shown;
      if (c.isText) runs.push([JSON.stringify(c.marks.map((m) => [m.type.name, sorted(m.attrs)])), c.text ?? ""]);
      else runs.push([`<${c.type.name}${JSON.stringify(sorted(c.attrs))}>`, ""]);
    }
    for (let i = 1; i < runs.length; i++) if (runs[i - 1][0] === "<hardBreak{}>" && runs[i][1].startsWith(" ")) runs[i][1] = runs[i][1].slice(1);
    const texts = runs.filter((r) => r[0].startsWith("<") || r[1] !== "");
    if (texts.length > 0 && !texts[0][0].startsWith("<")) texts[0][1] = texts[0][1].trimStart();
    const last = texts[texts.length - 1];
    if (last && !last[0].startsWith("<")) last[1] = last[1].trimEnd();
    const merged: Array<[string, string]> = [];
    for (const r of texts) {
      if (r[1] === "" && !r[0].startsWith("<")) continue;
      const prev = merged[merged.length - 1];
      if (prev && prev[0] === r[0] && !r[0].startsWith("<")) prev[1] += r[1];
      else merged.push([r[0], r[1]]);
    }
    return `${node.type.name}${JSON.stringify(sorted(node.attrs))}${JSON.stringify(merged)}`;
  }
  const children: string[] = [];
  for (let i = 0; i < node.childCount; i++) children.push(shownForm(node.child(i) as Shown));
  return `${node.type.name}${JSON.stringify(sorted(node.attrs))}(${children.join(",")})`;
}

/** Whether a source character is syntax that no shown text comes from: a link's address and title. */
function syntaxMask(src: string): Uint8Array {
  const mask = new Uint8Array(src.length);
  for (let i = src.indexOf("]("); i >= 0; i = src.indexOf("](", i + 1)) {
    let depth = 0;
    let j = i + 1;
    let angle = false;
    for (; j < src.length; j++) {
      const c = src[j];
      if (c === "\\") {
        j++;
        continue;
      }
      if (c === "<" && j === i + 2) angle = true;
      if (angle && c === ">") angle = false;
      if (angle) continue;
      if (c === "(") depth++;
      else if (c === ")" && --depth === 0) break;
      if (c === "\n" && src[j + 1] === "\n") break;
    }
    if (depth !== 0) continue;
    for (let k = i + 1; k <= j; k++) mask[k] = 1;
  }
  return mask;
}

/** The source place of each character of `text` before `upTo` (or -1), lined up in order from the start. */
function forward(text: string, upTo: number, src: string, mask: Uint8Array): number {
  let j = 0;
  let last = -1;
  for (let i = 0; i < upTo; i++) {
    const c = text[i];
    if (SPACE.test(c) || c === BLOCK_GAP) continue;
    let k = j;
    while (k < src.length && (mask[k] || src[k] !== c)) k++;
    if (k === src.length) continue;
    last = k;
    j = k + 1;
  }
  return last;
}

/** The source place of the first character of `text` from `from`, lined up in order from the end (or the source's length). */
function backward(text: string, from: number, src: string, mask: Uint8Array, floor: number): number {
  let j = src.length - 1;
  let first = src.length;
  for (let i = text.length - 1; i >= from; i--) {
    const c = text[i];
    if (SPACE.test(c) || c === BLOCK_GAP) continue;
    let k = j;
    while (k >= floor && (mask[k] || src[k] !== c)) k--;
    if (k < floor) continue;
    first = k;
    j = k - 1;
  }
  return first;
}

/** For each character of `a`, the index of the character of `b` it pairs with in a longest common subsequence, or -1. */
function lineUp(a: string, b: string, skip: Uint8Array): Int32Array | null {
  const n = a.length;
  const m = b.length;
  const out = new Int32Array(n).fill(-1);
  if (n === 0 || m === 0) return out;
  if (n * m > MAX_CELLS) return null;
  const width = m + 1;
  const table = new Uint32Array((n + 1) * width);
  for (let i = n - 1; i >= 0; i--)
    for (let j = m - 1; j >= 0; j--)
      table[i * width + j] = a[i] === b[j] && !skip[j] ? table[(i + 1) * width + j + 1] + 1 : Math.max(table[(i + 1) * width + j], table[i * width + j + 1]);
  for (let i = 0, j = 0; i < n && j < m; ) {
    if (a[i] === b[j] && !skip[j]) out[i++] = j++;
    else if (table[(i + 1) * width + j] >= table[i * width + j + 1]) i++;
    else j++;
  }
  return out;
}

/** What the typed text may be written as in the source at `at`: as typed, escaped, its line breaks in the note's form. */
function writtenForms(typed: string, src: string, at: number, conv: Conventions, code: boolean): string[] {
  const lineStart = src.lastIndexOf("\n", at - 1) + 1;
  const line = src.slice(lineStart, at);
  // What a new line in the construct begins with: the quote marks and indentation of this one, a
  // list item's marker as blanks.
  let lead = /^[ \t]*(?:>[ \t]?)*[ \t]*/.exec(line)![0];
  if (lineStart === 0) {
    const marker = /^(?:[ \t]*(?:>[ \t]?)*)(?:[-*+]|\d{1,9}[.)])[ \t]+/.exec(line);
    if (marker) lead = lead + " ".repeat(marker[0].length - lead.length);
  }
  const eol = conv.eol;
  const breaks = code ? ["\n"] : [...new Set([conv.breaks === "soft" ? "\n" : conv.breaks === "spaces" ? "  \n" : "\\\n", "\\\n", "\n"])];
  // A new text block: a paragraph of its own in the construct, or the next item of the list the
  // place is in, with the marker of the nearest item before it.
  const gaps = [`\n\n${lead}`];
  const before = src.slice(0, at).split("\n").reverse();
  for (const l of before) {
    const item = /^([ \t]*(?:>[ \t]?)*[ \t]*)(?:([-*+])|(\d{1,9})([.)]))([ \t]+)(\[[ xX]\][ \t]+)?/.exec(l);
    if (!item) continue;
    const marker = item[2] ?? `${Number(item[3]) + 1}${item[4]}`;
    gaps.push(`\n${item[1]}${marker}${item[5]}${item[6] ? "[ ] " : ""}`);
    if (item[6]) gaps.push(`\n${item[1]}${marker}${item[5]}`);
    break;
  }
  const forms = new Set<string>();
  for (const text of code ? [typed] : [typed, escapeTyped(typed)])
    for (const br of breaks)
      for (const gap of text.includes(BLOCK_GAP) ? gaps : [""]) {
        const write = (t: string, line: string) => t.split(BLOCK_GAP).map((part) => part.replace(/\n/g, line)).join(gap).replace(/\r?\n/g, eol);
        forms.add(write(text, br + lead));
        if (lead !== "") forms.add(write(text, br));
      }
  return [...forms];
}

export interface PatchContext {
  parser: MarkdownParser;
  conventions: Conventions;
  /** The body's reference definitions, which links of the construct may name. */
  definitions: string;
}

/** Whether `source`, read as a construct on its own, shows exactly the blocks whose form is `want`. */
function shows(source: string, count: number, ctx: PatchContext, want: string, builder: NodeBuilder): boolean {
  const body = ctx.definitions && source.includes("]") ? `${source}\n\n${ctx.definitions}` : source;
  let blocks: ParsedBlock[];
  try {
    const layout = layoutOf(body);
    const mine = layout.segments.filter((s) => s.start < source.length);
    if (mine.length !== 1 || mine[0].end > source.length) return false;
    blocks = parseSegments(ctx.parser, layout, 0, 1)[0];
  } catch {
    return false;
  }
  if (blocks.length !== count || blocks.some((b) => b.type === "raw")) return false;
  try {
    return blocks.map((b) => shownForm(builder.block(b) as unknown as Shown)).join("\n") === want;
  } catch {
    return false;
  }
}

// A task item's box, after its marker.
const TASK_BOX = /^([ \t]*(?:[-*+]|\d{1,9}[.)])[ \t]+)\[([ xX])\]/;

/**
 * The construct's source `src` (shown as the blocks `before`) changed as the blocks `after` differ
 * from them, or null when no change of its text shows `after`.
 */
export function patchSource(src: string, before: readonly DocNode[], after: readonly DocNode[], ctx: PatchContext): string | null {
  const was = before[0] as Shown;
  const now = after[0] as Shown;
  const schema = now.type.schema;
  if (!schema || before.length !== after.length) return null;
  const builder = new NodeBuilder(schema as never);
  const want = after.map((n) => shownForm(n as Shown)).join("\n");
  const t0 = before.map((n) => shownText(n as Shown)).join(BLOCK_GAP);
  const t1 = after.map((n) => shownText(n as Shown)).join(BLOCK_GAP);
  const count = after.length;
  // A ticked or cleared box is its one character.
  const box = TASK_BOX.exec(src);
  const checked = (n: Shown) => n.firstChild?.attrs.checked;
  let base = src;
  if (box && count === 1 && checked(was) !== checked(now) && typeof checked(now) === "boolean") {
    base = src.replace(TASK_BOX, (_m, lead: string, mark: string) => `${lead}[${checked(now) ? (mark === " " ? "x" : mark) : " "}]`);
    if (checked(now) && base === src) base = src.replace(TASK_BOX, (_m, lead: string) => `${lead}[x]`);
    if (t0 === t1) return shows(base, count, ctx, want, builder) ? base : null;
  }
  if (t0 === t1) return restyled(base, before, after, t0, (text) => shows(text, count, ctx, want, builder));
  let p = 0;
  const shortest = Math.min(t0.length, t1.length);
  while (p < shortest && t0[p] === t1[p]) p++;
  let s = 0;
  while (s < shortest - p && t0[t0.length - 1 - s] === t1[t1.length - 1 - s]) s++;
  const typed = t1.slice(p, t1.length - s);
  if (t0.slice(p, t0.length - s).includes(BLOCK_GAP)) return null;

  const mask = syntaxMask(base);
  // The edit's span grown to the characters around it that are not blank: those are lined up with
  // the source, from the start and from the end.
  let left = p - 1;
  while (left >= 0 && (SPACE.test(t0[left]) || t0[left] === BLOCK_GAP)) left--;
  let right = t0.length - s;
  while (right < t0.length && (SPACE.test(t0[right]) || t0[right] === BLOCK_GAP)) right++;
  const from = left >= 0 ? forward(t0, left + 1, base, mask) + 1 : 0;
  const to = right < t0.length ? backward(t0, right, base, mask, from) : base.length;
  if (from > to) return null;
  const window = base.slice(from, to);
  const shownWas = t0.slice(left + 1, right);
  const pairs = lineUp(shownWas, window, mask.subarray(from, to));
  if (!pairs) return null;
  const editFrom = p - (left + 1);
  const editTo = t0.length - s - (left + 1);
  const gone = new Set<number>();
  let lo = 0;
  let hi = window.length;
  for (let i = 0; i < shownWas.length; i++) {
    const at = pairs[i];
    if (at < 0) continue;
    if (i < editFrom) lo = at + 1;
    else if (i < editTo) gone.add(at);
    else {
      hi = at;
      break;
    }
  }
  if (lo > hi) return null;
  const code = now.firstChild?.type.name === "codeBlock";
  const kept = (k0: number, k1: number) => {
    let out = "";
    for (let k = k0; k < k1; k++) if (!gone.has(k)) out += window[k];
    return out;
  };
  // The typed text as it stands, then (when that shows it otherwise) wrapped in the marks of a
  // style the place does not give it: typed after a link inside bold, it is bold but not linked.
  const wraps = code || typed.includes(BLOCK_GAP) || typed.includes("\n") ? [""] : ["", "*", "**", "***", "~~", "`"];
  for (const wrap of wraps) {
    const tries: string[] = [];
    for (let k = lo; k <= hi && tries.length < (wrap === "" ? MAX_TRIES : 12); k++) {
      // Nothing is typed inside a link's address.
      if (k > 0 && mask[from + k - 1] && mask[from + k]) continue;
      for (const form of writtenForms(typed, base, from + k, ctx.conventions, code)) {
        const text = base.slice(0, from) + kept(0, k) + wrap + form + [...wrap].reverse().join("") + kept(k, window.length) + base.slice(to);
        if (!tries.includes(text)) tries.push(text);
      }
    }
    for (const text of tries) if (shows(text, count, ctx, want, builder)) return text;
  }
  return null;
}
