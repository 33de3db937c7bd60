// Mounts the real note editor in a page over one Markdown body at a time, for round-trip checks:
// what the editor would write right after opening, which block shows the body's first plain
// paragraph (to type into), and what its saves carry. (No JSX: see menu-shortcuts.ts.)
import { BlockNoteEditor } from "@blocknote/core";
import { createElement, createRef } from "react";
import { flushSync } from "react-dom";
import { createRoot, type Root } from "react-dom/client";

import { Editor, editorSchema, type EditorHandle, type EditorMeta } from "@/components/editor/testing";
import { I18nProvider } from "@/components/i18n";
import { layoutOf, parseSegments, SourceDocument, type MarkdownParser, type ParsedBlock } from "@/lib/editor";

export interface Saved {
  markdown: string;
  blocks: unknown[];
}

/** The body's first paragraph shown as one paragraph block: that block and the paragraph's source range. */
export interface Paragraph {
  id: string;
  start: number;
  end: number;
}

export interface Opened {
  /** `getMarkdown()` once the editor is editable with its blocks in place. */
  markdown: string;
  /** Null when the editor opened from blocks. */
  paragraph: Paragraph | null;
  /** How many raw blocks the document shows. */
  raw: number;
}

const meta: EditorMeta = { id: "roundtrip", title: "Round trip", created: "2026-01-01T00:00:00.000Z", updated: "2026-01-01T00:00:00.000Z" };

interface ProseNode {
  attrs: Record<string, unknown>;
  childCount: number;
  child(i: number): ProseNode;
  firstChild: ProseNode | null;
  nodeSize: number;
  type: { name: string };
  textContent: string;
  descendants(f: (node: ProseNode, pos: number) => boolean | void): void;
}
interface Tiptap {
  state: { doc: ProseNode };
  commands: { setTextSelection(range: { from: number; to: number }): boolean };
  view: { state: { tr: { insertText(text: string, pos: number): unknown } }; dispatch(tr: unknown): void; focus(): void };
}

// The editor writes through its source document once that is attached to the shown blocks (in the
// background when it opened from blocks): counting attachments tells when an opened editor got there.
let attached = 0;
const attach = SourceDocument.prototype.attach;
SourceDocument.prototype.attach = function (this: SourceDocument, ...args: Parameters<typeof attach>) {
  attached++;
  return attach.apply(this, args);
};

let current: { root: Root; host: HTMLElement; handle: { current: EditorHandle | null }; saves: Saved[] } | null = null;
let parser: MarkdownParser | null = null;

const frame = () => new Promise<void>((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));

function tiptap(): Tiptap {
  const dom = current?.host.querySelector(".ProseMirror") as (HTMLElement & { editor?: Tiptap }) | null;
  if (!dom?.editor) throw new Error("no editing view");
  return dom.editor;
}

function topLevel(): ProseNode[] {
  const group = tiptap().state.doc.firstChild;
  const out: ProseNode[] = [];
  for (let i = 0; group && i < group.childCount; i++) out.push(group.child(i));
  return out;
}

/** The first paragraph construct of `body` that the editor shows as exactly one paragraph block. */
function firstParagraph(body: string): Paragraph | null {
  parser ??= BlockNoteEditor.create({ schema: editorSchema }) as unknown as MarkdownParser;
  const layout = layoutOf(body);
  const parsed = parseSegments(parser, layout);
  const shown = topLevel();
  let at = 0;
  for (let i = 0; i < layout.segments.length; i++) {
    const s = layout.segments[i];
    const blocks: ParsedBlock[] = parsed[i];
    if (s.kind === "paragraph" && !s.raw && blocks.length === 1 && blocks[0].type === "paragraph") {
      const node = shown[at];
      if (!node || node.firstChild?.type.name !== "paragraph") throw new Error(`construct ${i} is not shown as block ${at}`);
      if (node.firstChild.textContent !== "") return { id: String(node.attrs.id), start: s.start, end: s.end };
    }
    at += blocks.length;
  }
  return null;
}

/** Unmounts the editor shown, if any. */
export function close(): void {
  if (!current) return;
  const { root, host } = current;
  current = null;
  flushSync(() => root.unmount());
  host.remove();
}

/** Mounts an editor over `body` (from `blocks`, as the sidecar would give them, when set) and waits until it is editable. */
export async function open(body: string, blocks: unknown[] | null = null): Promise<Opened> {
  close();
  const before = attached;
  const host = document.createElement("div");
  host.className = "orv-roundtrip";
  document.body.append(host);
  const handle = createRef<EditorHandle>();
  const saves: Saved[] = [];
  const root = createRoot(host);
  current = { root, host, handle, saves };
  const onSave = (_meta: EditorMeta, savedBlocks: unknown[], markdown: string) => {
    saves.push({ markdown, blocks: JSON.parse(JSON.stringify(savedBlocks)) });
  };
  flushSync(() =>
    root.render(
      createElement(I18nProvider, null, createElement(Editor, { ref: handle, meta, initialMarkdown: body, initialBlocks: blocks, onSave })),
    ),
  );
  const deadline = performance.now() + 30_000;
  while (!host.querySelector(".bn-editor[contenteditable=true]") || !handle.current || attached === before) {
    if (performance.now() > deadline) throw new Error("the editor did not become editable with its source document");
    await new Promise((r) => setTimeout(r, 5));
  }
  await frame();
  return {
    markdown: handle.current.getMarkdown(),
    // Blocks from a sidecar are not the body's parse, so they name no construct.
    paragraph: blocks ? null : firstParagraph(body),
    raw: host.querySelectorAll(".orv-raw").length,
  };
}

/** The editor's `getMarkdown()` now. */
export function markdown(): string {
  if (!current?.handle.current) throw new Error("no editor");
  return current.handle.current.getMarkdown();
}

/** Flushes the editor and answers every save it made since it opened. */
export async function flush(): Promise<Saved[]> {
  if (!current?.handle.current) throw new Error("no editor");
  await frame();
  await current.handle.current.flush();
  return current.saves;
}

/** Inserts `text` at the end of block `id`'s content through one transaction, as typed text lands. */
export function insertAtEnd(id: string, text: string): void {
  const editor = tiptap();
  let end = -1;
  editor.state.doc.descendants((node, pos) => {
    if (end >= 0) return false;
    if (node.attrs.id === id && node.firstChild) {
      end = pos + 1 + node.firstChild.nodeSize - 1;
      return false;
    }
  });
  if (end < 0) throw new Error(`no block ${id}`);
  editor.view.dispatch(editor.view.state.tr.insertText(text, end));
}

/** Each block of the document as shown, nested ones after their parent: its id, its kind, its depth and its text. */
export function shownBlocks(): Array<{ id: string; type: string; depth: number; text: string }> {
  const out: Array<{ id: string; type: string; depth: number; text: string }> = [];
  const walk = (container: ProseNode, depth: number) => {
    const content = container.firstChild;
    out.push({ id: String(container.attrs.id), type: content?.type.name ?? "", depth, text: content?.textContent ?? "" });
    const group = container.childCount > 1 ? container.child(1) : null;
    for (let i = 0; group && i < group.childCount; i++) walk(group.child(i), depth + 1);
  };
  for (const node of topLevel()) walk(node, 0);
  return out;
}

/** The document place right after the first `needle` in a text. */
function placeAfter(needle: string): number {
  let at = -1;
  tiptap().state.doc.descendants((node, pos) => {
    if (at >= 0) return false;
    const text = (node as ProseNode & { isText?: boolean; text?: string }).isText ? (node as { text?: string }).text! : null;
    if (text?.includes(needle)) at = pos + text.indexOf(needle) + needle.length;
  });
  if (at < 0) throw new Error(`no text holds ${needle}`);
  return at;
}

/** Puts the caret right after the first `needle` (or selects it) in the focused editor, as a click or a drag there does. */
export function caretAfter(needle: string, select = false): void {
  const editor = tiptap();
  const at = placeAfter(needle);
  editor.commands.setTextSelection({ from: select ? at - needle.length : at, to: at });
  editor.view.focus();
}

/** The id of the first block whose own text holds `needle`. */
export function blockHolding(needle: string): string {
  const block = shownBlocks().find((b) => b.text.includes(needle));
  if (!block) throw new Error(`no block holds ${needle}`);
  return block.id;
}
