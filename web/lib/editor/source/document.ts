// A note's body kept beside the editor's document: every top-level construct remembers its source
// range and the editor nodes it was shown as. Writing walks the document: a run of nodes that is
// still exactly what a construct was shown as writes that construct's source as it stood, with the
// original text between constructs; only blocks the user changed, added or moved are exported.
import type { MarkdownParser } from "./blocks";
import { itemSpacing, type ItemSpacing } from "./export";
import type { Conventions, Layout } from "./layout";
import { patchSource } from "./patch";

/** The editing state's node, as much of it as the writer reads. */
export interface DocNode {
  readonly attrs: Record<string, unknown>;
  readonly childCount: number;
  readonly firstChild: DocNode | null;
  readonly type: { readonly name: string };
  child(index: number): DocNode;
  eq(other: DocNode): boolean;
}

/** A construct (or a run of them) and the top-level blocks it is shown as. */
export interface Group {
  start: number;
  end: number;
  ids: string[];
  /** The nodes of `ids` as shown; filled by `attach`. */
  nodes: Array<DocNode | null>;
}

const LIST_TYPES = new Set(["bulletListItem", "numberedListItem", "checkListItem", "toggleListItem"]);
const listFamily = (type: string) => (type === "numberedListItem" ? "ordered" : LIST_TYPES.has(type) ? "bullet" : null);

interface Piece {
  text: string;
  /** The group written from source, or -1 for an exported block. */
  group: number;
  type: string;
  /**
   * The group whose place the piece begins and ends at, or -1: a group written from source, or an
   * exported block that is still the kind of block its construct was shown as, where it was shown.
   */
  from: number;
  to: number;
  /** For an exported block, the group it was read from, or -1. */
  member?: number;
}

/** The blocks of the editing state's document, in order. */
function topLevel(doc: DocNode): DocNode[] {
  const group = doc.firstChild;
  const out: DocNode[] = [];
  if (!group) return out;
  for (let i = 0; i < group.childCount; i++) out.push(group.child(i));
  return out;
}

const contentType = (container: DocNode) => container.firstChild?.type.name ?? "";

const BARE_LINE = /^ {0,3}(?:=+|-+|(?:[-*_][ \t]*){3,})[ \t]*$/;

/**
 * An exported block's Markdown written the way the note writes it; a list item in its own place
 * keeps `own`, the marker it was written with (another would start a new list there).
 */
export function followConventions(markdown: string, type: string, conv: Conventions, previous: Piece | null, own: string | null = null): string {
  let text = markdown.replace(/\n+$/, "");
  if (type !== "codeBlock" && type !== "raw") {
    const hard = conv.breaks === "soft" ? "\n" : conv.breaks === "spaces" ? "  \n" : "\\\n";
    // The blank the editor keeps after a line break does not belong to the next line.
    text = text.replace(/\\\n[ \t]+/g, "\\\n");
    // A line that is all "-", "=", "*" or "_" would underline the lines before it, or be a rule, once
    // it no longer ends in its backslash: that break keeps its backslash.
    if (hard !== "\\\n") text = text.replace(/^([^\n]*)\\\n/gm, (whole, line: string) => (BARE_LINE.test(line) ? whole : line + hard));
  }
  if (type === "bulletListItem" || type === "checkListItem" || type === "toggleListItem" || type === "numberedListItem") {
    // An item written beside another item of its kind takes that one's marker: another would start a new list.
    const near = previous && listFamily(previous.type) === "bullet" ? /^[ \t]*([*+-])[ \t]/.exec(previous.text) : null;
    const mine = own && /^[*+-]$/.test(own) ? own : null;
    const bullet = mine ?? (near?.[1] as Conventions["bullet"]) ?? conv.bullet ?? "-";
    text = text.replace(/^( *)[*+-] /gm, `$1${bullet} `);
  }
  if (type === "numberedListItem") {
    const prev = previous && previous.type === "numberedListItem" ? previous.text.match(/^\s*(\d{1,9})[.)]/) : null;
    const mine = own ? /^\d{1,9}([.)])$/.exec(own)?.[1] : undefined;
    const delimiter = mine ?? (prev ? (/^\s*\d{1,9}([.)])/.exec(previous!.text)![1] as Conventions["delimiter"]) : conv.delimiter);
    text = text.replace(/^(\d{1,9})[.)] /, (_m, n: string) => `${prev ? Number(prev[1]) + 1 : n}${delimiter} `);
  }
  if (type === "divider" && conv.rule) text = conv.rule;
  if (type === "codeBlock" && conv.fence === "~~~" && /^```[^`]*\n[\s\S]*\n```$/.test(text) && !text.slice(3, -3).includes("~~~")) {
    text = `~~~${text.slice(3, -3)}~~~`;
  }
  if (type === "heading" && conv.setext) {
    const m = text.match(/^(#{1,2}) (.+)$/);
    if (m) text = `${m[2]}\n${(m[1] === "#" ? "=" : "-").repeat(Math.max(3, m[2].length))}`;
  }
  return conv.eol === "\r\n" ? text.replace(/\r?\n/g, "\r\n") : text;
}

/** How `source` (one construct) ends the lines inside its paragraphs, where it does so one way only. */
function ownBreaks(source: string): Conventions["breaks"] | null {
  const lines = source.replace(/\s+$/, "").split(/\r?\n/);
  const seen = new Set<Conventions["breaks"]>();
  let fence: string | null = null;
  for (let i = 0; i + 1 < lines.length; i++) {
    const line = lines[i];
    const mark = /^[ \t>]*(?:[-*+]\s+|\d{1,9}[.)]\s+)?(`{3,}|~{3,})/.exec(line)?.[1];
    if (mark && (fence == null || mark[0] === fence[0])) {
      fence = fence == null ? mark : null;
      continue;
    }
    if (fence != null || line.trim() === "" || lines[i + 1].trim() === "") continue;
    seen.add(/\\$/.test(line) ? "backslash" : / {2,}$/.test(line) ? "spaces" : "soft");
  }
  return seen.size === 1 ? [...seen][0] : null;
}

const TEXT_TYPES = new Set(["paragraph", ...LIST_TYPES]);

export class SourceDocument {
  /** The body and its ways of writing: all that writing needs of the layout, whose tokens can go once read. */
  readonly layout: Pick<Layout, "body" | "conventions">;
  readonly groups: Group[];
  private readonly first = new Map<string, number>();
  /** Each block id of a group: the group and the block's place in it. */
  private readonly member = new Map<string, [number, number]>();

  /** What writing an edited block into its own source needs: the parser that reads it back, the body's definitions. */
  private readonly reader: { parser: MarkdownParser; definitions: string } | null;

  constructor(layout: Pick<Layout, "body" | "conventions">, groups: Group[], reader: { parser: MarkdownParser; definitions: string } | null = null) {
    this.reader = reader;
    // The ways of writing are read from the layout when first needed (a save, or `settle`), and
    // the layout is let go then.
    let from: Pick<Layout, "conventions"> | null = layout;
    let conventions: Conventions | null = null;
    this.layout = {
      body: layout.body,
      get conventions() {
        if (!conventions) {
          conventions = from!.conventions;
          from = null;
        }
        return conventions;
      },
    };
    this.groups = groups;
    groups.forEach((g, i) => {
      if (g.ids.length > 0) this.first.set(g.ids[0], i);
      g.ids.forEach((id, j) => this.member.set(id, [i, j]));
    });
  }

  /** Works out now what writing needs later, so that the first save does not. */
  settle(): void {
    void this.layout.conventions;
  }

  /** Remembers the nodes the groups' blocks are shown as in `doc`. */
  attach(doc: DocNode): void {
    const byId = new Map<string, DocNode>();
    for (const node of topLevel(doc)) byId.set(String(node.attrs.id), node);
    for (const g of this.groups) g.nodes = g.ids.map((id) => byId.get(id) ?? null);
  }

  private intactAt(nodes: DocNode[], at: number, g: Group): boolean {
    if (at + g.ids.length > nodes.length) return false;
    for (let j = 0; j < g.ids.length; j++) {
      const node = nodes[at + j];
      const was = g.nodes[j];
      if (!was || node.attrs.id !== g.ids[j]) return false;
      if (node !== was && !node.eq(was)) return false;
    }
    return true;
  }

  private groupType(g: number, end: "first" | "last"): string {
    const nodes = this.groups[g].nodes;
    const node = end === "first" ? nodes[0] : nodes[nodes.length - 1];
    return node ? contentType(node) : "";
  }

  private gapBefore(g: number): string {
    const { body } = this.layout;
    return body.slice(g === 0 ? 0 : this.groups[g - 1].end, this.groups[g].start);
  }

  /** The blanks before group `g` on its first line: its indentation, which stays with it wherever it goes. */
  private indentOf(g: number): string {
    if (g < 0) return "";
    const { body } = this.layout;
    const start = this.groups[g].start;
    let k = start;
    while (k > 0 && (body[k - 1] === " " || body[k - 1] === "\t")) k--;
    return k === 0 || body[k - 1] === "\n" || body[k - 1] === "\r" ? body.slice(k, start) : "";
  }

  private separator(prev: Piece, next: Piece): string {
    // Between two constructs in their places, the text that stood between them: a blank line or
    // two, none at all, the indentation of an indented code block's first line.
    if (prev.to >= 0 && next.from === prev.to + 1) return this.gapBefore(next.from);
    // Two blocks read from one construct without a blank line (a list item and its lazy
    // continuation line) stay one construct.
    if (prev.member != null && prev.member >= 0 && prev.member === next.member) {
      const g = this.groups[prev.member];
      if (!/\n[ \t]*\r?\n/.test(this.layout.body.slice(g.start, g.end).replace(/\s+$/, ""))) return this.layout.conventions.eol;
    }
    return this.between(prev, next) + this.indentOf(next.group);
  }

  private between(prev: Piece, next: Piece): string {
    const eol = this.layout.conventions.eol;
    const family = listFamily(prev.type);
    if (family && family === listFamily(next.type)) {
      // Inside a list, the list's own spacing (tight or loose): a gap between two of its items.
      const within = (g: number): string | null => {
        if (g <= 0 || g >= this.groups.length) return null;
        if (listFamily(this.groupType(g - 1, "last")) !== family || listFamily(this.groupType(g, "first")) !== family) return null;
        const gap = this.gapBefore(g);
        return /^\s*$/.test(gap) && gap.includes("\n") ? gap : null;
      };
      const near = (next.group >= 0 ? within(next.group) : null) ?? (prev.group >= 0 ? (within(prev.group + 1) ?? within(prev.group)) : null);
      return near ?? eol;
    }
    return eol + eol;
  }

  /** Where a changed block stands: in its construct's place while it is still the kind of block it was shown as. */
  private placeOf(id: string, type: string): { from: number; to: number } {
    const at = this.member.get(id);
    if (!at) return { from: -1, to: -1 };
    const [g, j] = at;
    const group = this.groups[g];
    const was = group.nodes[j];
    if (!was || contentType(was) !== type) return { from: -1, to: -1 };
    return { from: j === 0 ? g : -1, to: j === group.ids.length - 1 ? g : -1 };
  }

  /**
   * The source of the construct whose blocks begin at `nodes[i]`, changed as the user changed
   * them, or null: when they are still its blocks, in order and of their kinds, and the changed
   * text shows them.
   */
  private patched(nodes: DocNode[], i: number): { text: string; group: number; count: number } | null {
    if (!this.reader) return null;
    const at = this.member.get(String(nodes[i].attrs.id));
    if (!at || at[1] !== 0) return null;
    const group = this.groups[at[0]];
    const now = nodes.slice(i, i + group.ids.length);
    if (now.length !== group.ids.length) return null;
    for (let k = 0; k < now.length; k++) {
      const was = group.nodes[k];
      if (!was || now[k].attrs.id !== group.ids[k] || contentType(was) !== contentType(now[k])) return null;
    }
    const text = patchSource(this.layout.body.slice(group.start, group.end), group.nodes as DocNode[], now, {
      ...this.reader,
      conventions: this.layout.conventions,
    });
    return text == null ? null : { text, group: at[0], count: now.length };
  }

  /** The note's ways of writing for a changed block, with the line ends of the construct it was read from. */
  private ownConventions(id: string, type: string): Conventions {
    const conv = this.layout.conventions;
    const at = this.member.get(id);
    if (!at || !TEXT_TYPES.has(type)) return conv;
    const group = this.groups[at[0]];
    const breaks = ownBreaks(this.layout.body.slice(group.start, group.end));
    return breaks && breaks !== conv.breaks ? { ...conv, breaks } : conv;
  }

  /** The marker of the list item a changed item was read from, while it stands in that item's place. */
  private ownMarker(id: string, type: string): string | null {
    if (!LIST_TYPES.has(type) || this.placeOf(id, type).from < 0) return null;
    const group = this.groups[this.member.get(id)![0]];
    return /^[ \t]*([*+-]|\d{1,9}[.)])(?=[ \t]|$)/m.exec(this.layout.body.slice(group.start, group.end))?.[1] ?? null;
  }

  /** How the list item a changed block was read from spaced the blocks nested in it, or null. */
  private spacingOf(id: string, type: string): ItemSpacing | null {
    const at = this.member.get(id);
    if (!at || !LIST_TYPES.has(type)) return null;
    const group = this.groups[at[0]];
    const was = group.nodes[at[1]];
    if (group.ids.length !== 1 || !was || !LIST_TYPES.has(contentType(was))) return null;
    return itemSpacing(this.layout.body.slice(group.start, group.end));
  }

  /**
   * The body for `doc`; `exportBlock` gives a changed block's Markdown (LF endings), a list item's
   * nested blocks spaced as `spacing` says where the note had the item.
   */
  write(doc: DocNode, exportBlock: (id: string, type: string, spacing: ItemSpacing | null) => string): string {
    const nodes = topLevel(doc);
    const pieces: Piece[] = [];
    for (let i = 0; i < nodes.length; ) {
      const id = String(nodes[i].attrs.id);
      const g = this.first.get(id);
      if (g != null && this.intactAt(nodes, i, this.groups[g])) {
        const group = this.groups[g];
        const text = this.layout.body.slice(group.start, group.end);
        pieces.push({ text, group: g, type: contentType(nodes[i + group.ids.length - 1]), from: g, to: g });
        i += group.ids.length;
        continue;
      }
      const type = contentType(nodes[i]);
      // An edited block is written into its own source where that shows it as edited.
      const own = this.patched(nodes, i);
      if (own) {
        pieces.push({ text: own.text, group: own.group, type: contentType(nodes[i + own.count - 1]), from: own.group, to: own.group });
        i += own.count;
        continue;
      }
      const exported = exportBlock(id, type, this.spacingOf(id, type));
      if (exported.trim() !== "") {
        const prev = pieces.length > 0 ? pieces[pieces.length - 1] : null;
        pieces.push({
          text: followConventions(exported, type, this.ownConventions(id, type), prev, this.ownMarker(id, type)),
          group: -1,
          type,
          ...this.placeOf(id, type),
          member: this.member.get(id)?.[0] ?? -1,
        });
      }
      i++;
    }
    const { body } = this.layout;
    const last = this.groups.length > 0 ? this.groups[this.groups.length - 1] : null;
    const head = this.groups.length > 0 ? body.slice(0, this.groups[0].start - this.indentOf(0).length) : "";
    let tail = last ? body.slice(last.end) : "";
    if (!last && pieces.length > 0) tail = this.layout.conventions.eol;
    let out = head + (pieces.length > 0 ? this.indentOf(pieces[0].group) : "");
    pieces.forEach((p, k) => {
      if (k > 0) out += this.separator(pieces[k - 1], p);
      out += p.text;
    });
    if (pieces.length === 0) return this.groups.length === 0 ? body : head.replace(/[^\S\r\n]+$/, "");
    return out + tail;
  }
}
