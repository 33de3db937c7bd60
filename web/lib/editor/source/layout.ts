// The layout of a note's Markdown body: its top-level constructs with their exact source ranges,
// so that a save can write every construct the user did not change as it stood, byte for byte.
// An item of a top-level list is a construct of its own (the editor shows each item as a block).
// Line endings are read through an LF view of the body; offsets always name the body as stored.
import type { Nodes, Parent, RootContent } from "mdast";
import { fromMarkdown } from "mdast-util-from-markdown";
import { gfmFromMarkdown } from "mdast-util-gfm";
import { toString } from "mdast-util-to-string";
import { gfm } from "micromark-extension-gfm";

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
  conventions: Conventions;
}

const RAW_TYPES = new Set(["html", "definition", "footnoteDefinition", "yaml", "toml"]);
const UNSHOWABLE_INLINE = new Set(["html", "footnoteReference", "definition", "footnoteDefinition"]);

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

function holds(node: Nodes, types: Set<string>): boolean {
  if (types.has(node.type)) return true;
  const children = (node as Parent).children;
  return Array.isArray(children) && children.some((c) => holds(c as Nodes, types));
}

function offsets(node: { position?: { start: { offset?: number }; end: { offset?: number } } }): [number, number] | null {
  const s = node.position?.start.offset;
  const e = node.position?.end.offset;
  return s == null || e == null ? null : [s, e];
}

function normalizeLabel(label: string): string {
  return label.replace(/[\t\n\r ]+/g, " ").trim().toLowerCase().toUpperCase();
}

function destination(url: string, title: string | null | undefined): string {
  const dest = /[\s()<>]/.test(url) || url === "" ? `<${url.replace(/[<>]/g, (c) => encodeURI(c))}>` : url;
  return title ? `${dest} "${title.replace(/"/g, '\\"')}"` : dest;
}

/**
 * The construct's Markdown for the block parser: reference links and images rewritten inline
 * through their definitions, indented code as a fence.
 */
function displayOf(node: Nodes, source: string, start: number, end: number, defs: Map<string, { url: string; title?: string | null }>): string {
  if (node.type === "code" && !/^ {0,3}(`{3,}|~{3,})/.test(source.slice(start, end))) {
    const longest = Math.max(2, ...[...(node.value.match(/`+/g) ?? [])].map((r) => r.length));
    const fence = "`".repeat(longest + 1);
    return `${fence}${node.lang ?? ""}\n${node.value}\n${fence}`;
  }
  const edits: Array<[number, number, string]> = [];
  const visit = (n: Nodes) => {
    if (n.type === "linkReference" || n.type === "imageReference") {
      const def = defs.get(normalizeLabel(n.identifier));
      const at = offsets(n);
      if (def && at) {
        if (n.type === "imageReference") {
          edits.push([at[0], at[1], `![${n.alt ?? ""}](${destination(def.url, def.title)})`]);
          return;
        }
        const kids = n.children;
        const first = kids.length > 0 ? offsets(kids[0]) : null;
        const last = kids.length > 0 ? offsets(kids[kids.length - 1]) : null;
        const inner = first && last ? source.slice(first[0], last[1]) : "";
        edits.push([at[0], at[1], `[${inner}](${destination(def.url, def.title)})`]);
        return;
      }
    }
    const children = (n as Parent).children;
    if (Array.isArray(children)) for (const c of children) visit(c as Nodes);
  };
  visit(node);
  let out = source.slice(start, end);
  for (const [s, e, text] of edits.sort((a, b) => b[0] - a[0])) out = out.slice(0, s - start) + text + out.slice(e - start);
  return out;
}

function detectConventions(body: string, text: string, nodes: RootContent[]): Conventions {
  const crlf = (body.match(/\r\n/g) ?? []).length;
  const lf = (body.match(/\n/g) ?? []).length - crlf;
  const conv: Conventions = { eol: crlf > lf ? "\r\n" : "\n", bullet: null, rule: null, fence: null, breaks: "backslash", setext: false, delimiter: "." };
  let soft = 0;
  let backslash = 0;
  let spaces = 0;
  let setext = 0;
  let atx = 0;
  const visit = (n: Nodes, inPhrasing: boolean) => {
    const at = offsets(n);
    const src = at ? text.slice(at[0], at[1]) : "";
    switch (n.type) {
      case "list":
        if (at) {
          const marker = src.match(/^\s*([-*+]|\d{1,9}([.)]))/);
          if (marker && !n.ordered && conv.bullet == null) conv.bullet = marker[1] as Conventions["bullet"];
          if (marker && n.ordered && marker[2]) conv.delimiter = marker[2] as "." | ")";
        }
        break;
      case "thematicBreak":
        if (conv.rule == null && src.trim() !== "") conv.rule = src.trim();
        break;
      case "code": {
        const fence = src.match(/^ {0,3}(`{3}|~{3})/);
        if (fence && conv.fence == null) conv.fence = fence[1] as "```" | "~~~";
        break;
      }
      case "heading":
        if (n.depth <= 2) {
          if (/\n\s*[=-]+\s*$/.test(src)) setext++;
          else atx++;
        }
        break;
      case "break":
        if (src.startsWith("\\")) backslash++;
        else spaces++;
        break;
      case "text":
        if (inPhrasing) soft += (n.value.match(/\n/g) ?? []).length;
        break;
    }
    const children = (n as Parent).children;
    const phrasing = n.type === "paragraph" || n.type === "heading" || inPhrasing;
    if (Array.isArray(children)) for (const c of children) visit(c as Nodes, phrasing);
  };
  for (const n of nodes) visit(n, false);
  if (soft > 0 && backslash + spaces === 0) conv.breaks = "soft";
  else if (spaces > backslash) conv.breaks = "spaces";
  conv.setext = setext > 0 && atx === 0;
  return conv;
}

/** Constructs whose source ranges overlap (a definition inside a heading's lines) become one raw construct. */
function disjoint(body: string, segments: Segment[]): Segment[] {
  const out: Segment[] = [];
  for (const s of segments) {
    const prev = out[out.length - 1];
    if (prev && s.start < prev.end) {
      out[out.length - 1] = { ...prev, end: Math.max(prev.end, s.end), kind: "html", raw: true, display: "", text: "" };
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
  const root = fromMarkdown(text, { extensions: [gfm()], mdastExtensions: [gfmFromMarkdown()] });
  const defs = new Map<string, { url: string; title?: string | null }>();
  const collect = (n: Nodes) => {
    if (n.type === "definition" && !defs.has(normalizeLabel(n.identifier))) defs.set(normalizeLabel(n.identifier), { url: n.url, title: n.title });
    const children = (n as Parent).children;
    if (Array.isArray(children)) for (const c of children) collect(c as Nodes);
  };
  collect(root);
  const segments: Segment[] = [];
  const add = (node: Nodes, kind: string, ordered: boolean) => {
    const at = offsets(node);
    if (!at || at[1] <= at[0]) return;
    const raw = RAW_TYPES.has(node.type) || holds(node, UNSHOWABLE_INLINE);
    segments.push({
      start: toStored(at[0] + bom),
      end: toStored(at[1] + bom),
      kind,
      ordered,
      raw,
      display: raw ? "" : displayOf(node, text, at[0], at[1], defs),
      text: raw ? "" : toString(node, { includeImageAlt: false }),
    });
  };
  for (const node of root.children) {
    if (node.type === "list") {
      for (const item of node.children) add(item, "listItem", node.ordered === true);
    } else add(node, node.type, false);
  }
  return { body, segments: disjoint(body, segments), conventions: detectConventions(body, text, root.children) };
}
