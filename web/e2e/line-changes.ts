// What a save changed of a note, line by line, for the round-trip tests of the editor: the lines
// between the longest common head and tail, and whether they lie within one construct.
import MarkdownIt from "markdown-it";

import { layoutOf } from "../lib/editor/testing";

export interface LineChange {
  /** The first and last changed line of the text before (1-based; `to` < `from` for a pure insertion). */
  from: number;
  to: number;
  removed: string[];
  added: string[];
}

/** The lines of `before` that `after` replaced, and what with. Lines keep their "\r": a changed line ending is a changed line. */
export function changedLines(before: string, after: string): LineChange {
  const a = before.split("\n");
  const b = after.split("\n");
  let p = 0;
  while (p < a.length && p < b.length && a[p] === b[p]) p++;
  let s = 0;
  while (s < a.length - p && s < b.length - p && a[a.length - 1 - s] === b[b.length - 1 - s]) s++;
  return { from: p + 1, to: a.length - s, removed: a.slice(p, a.length - s), added: b.slice(p, b.length - s) };
}

/** A change as a short line of text for a failure message. */
export function summary(c: LineChange): string {
  const clip = (lines: string[]) => JSON.stringify(lines.length > 6 ? [...lines.slice(0, 6), `… ${lines.length - 6} more`] : lines);
  return `lines ${c.from}-${c.to}: ${clip(c.removed)} -> ${clip(c.added)}`;
}

const lineOf = (text: string, offset: number) => text.slice(0, offset).split("\n").length - 1;
const count = (text: string, c: string) => text.split(c).length - 1;

/**
 * Why `after` is not `before` with `typed` added within the lines of the construct
 * `before.slice(start, end)` and nothing else changed (the note's constructs stay the same kinds),
 * or null when it is.
 */
export function outsideConstruct(before: string, after: string, start: number, end: number, typed: string): string | null {
  const c = changedLines(before, after);
  const first = lineOf(before, start) + 1;
  const last = lineOf(before, end - 1) + 1;
  if (c.from < first || c.to > last) return `changed outside lines ${first}-${last}: ${summary(c)}`;
  if (count(c.added.join("\n"), typed) <= count(c.removed.join("\n"), typed)) return `the typed text is not there: ${summary(c)}`;
  const kinds = (text: string) =>
    layoutOf(text)
      .segments.map((s) => s.kind)
      .join(" ");
  if (kinds(after) !== kinds(before)) return `the note's constructs changed: ${summary(c)}`;
  return null;
}

export const renderer = new MarkdownIt("commonmark", { html: true });

/**
 * Null when `after` renders as `before` does with `typed` put in at one place (emphasised or not),
 * else what differs:
 * a save after typing shows what the note showed, and the typed text.
 */
export function renderedChange(before: string, after: string, typed: string): string | null {
  const a = renderer.render(before);
  const b = renderer.render(after);
  let p = 0;
  while (p < a.length && p < b.length && a[p] === b[p]) p++;
  let s = 0;
  while (s < a.length - p && s < b.length - p && a[a.length - 1 - s] === b[b.length - 1 - s]) s++;
  // The change widened to whole tags.
  const open = a.lastIndexOf("<", p - 1);
  if (open >= 0 && open > a.lastIndexOf(">", p - 1)) p = open;
  const close = a.indexOf(">", a.length - s);
  if (close >= 0 && (a.indexOf("<", a.length - s) < 0 || close < a.indexOf("<", a.length - s))) s = a.length - close - 1;
  const removed = a.slice(p, a.length - s);
  const added = b.slice(p, b.length - s);
  // The typed text takes the styles of its place: emphasis around it is what the editor shows.
  const bare = (html: string) => html.replace(/<\/?(?:em|strong)>/g, "");
  if (bare(removed) === "" && bare(added) === typed) return null;
  return `renders otherwise: ${JSON.stringify(removed.slice(0, 120))} -> ${JSON.stringify(added.slice(0, 120))}`;
}
