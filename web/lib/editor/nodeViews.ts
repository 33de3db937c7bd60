// Block views made at the cost of the DOM they build. The editing library makes the view of each
// block through three layers: its editor framework works out the node's rendered attributes (which
// the block views never read), the block library looks the whole block up by its position to read
// its props, and wraps the view it renders in a structure whose class names are merged through a
// set of words. For a long note that is most of the time it takes to show it. For the blocks whose
// view is a fixed nesting of elements inside the block's wrapper (paragraphs, list items, quotes,
// headings that do not fold, code blocks), the views below build the very same DOM straight from
// the node; every other block keeps the library's view.
// The block wrapper around every block is drawn the same way, with its rendered attributes read
// from the wrapper's own few attributes instead of a search of all of them for each block, and
// with a guess at the block's height: a block out of view is not drawn, and the height it is
// guessed at decides how many blocks count as in view when a note is first shown. The
// framework's attribute list, which it works out anew for each node type's view, is kept once.
// A mark's drawing, when it is a description (not DOM), is worked out once per mark: marks never
// change, and a long note's runs share a few of them.
import type { BlockNoteEditor } from "@blocknote/core";

import { lightBlockView } from "./lazyBlocks";

type AnyEditor = BlockNoteEditor<any, any, any>;

interface PropSpec {
  default?: unknown;
}

interface NodeLike {
  attrs: Record<string, unknown>;
}

/** As much of a block's node as its height is guessed from. */
interface BlockNodeLike extends NodeLike {
  readonly type: { readonly name: string };
  readonly textContent: string;
  readonly childCount: number;
  readonly isText?: boolean;
  readonly text?: string;
  child(index: number): BlockNodeLike;
}

type NodeViewMaker = (node: NodeLike, ...rest: unknown[]) => { dom: HTMLElement; contentDOM?: HTMLElement | null };

interface AttributeItem {
  type: string;
  name: string;
  attribute: { rendered?: boolean; renderHTML?: ((attrs: Record<string, unknown>) => Record<string, unknown> | null) | null };
}

interface ExtensionManagerLike {
  readonly nodeViews: Record<string, NodeViewMaker>;
  readonly attributes: unknown[];
}

/**
 * Block types whose view is a fixed nesting of elements inside the block's wrapper, the innermost
 * holding the text: the tags for a node's attributes, or null where the library draws more (a
 * heading that folds its nested blocks).
 */
export const SIMPLE_VIEWS: Readonly<Record<string, (attrs: Record<string, unknown>) => readonly string[] | null>> = {
  paragraph: () => ["p"],
  bulletListItem: () => ["p"],
  numberedListItem: () => ["p"],
  quote: () => ["blockquote"],
  heading: (attrs) => {
    const level = attrs.level;
    return attrs.isToggleable === true || typeof level !== "number" || !(level >= 1 && level <= 6) ? null : [`h${level}`];
  },
  codeBlock: () => ["pre", "code"],
};

/** A prop's name as a data attribute: textAlignment → data-text-alignment. */
function dataName(prop: string): string {
  return "data-" + prop.replace(/([a-z])([A-Z])/g, "$1-$2").toLowerCase();
}

/**
 * The view of a block of `type` (one of SIMPLE_VIEWS): the wrapper names the type and every prop
 * that differs from its default, as the library writes them; `fallback` makes the views the
 * library draws itself.
 */
export function simpleView(type: string, propSchema: Readonly<Record<string, PropSpec>>, fallback?: NodeViewMaker): NodeViewMaker {
  const props = Object.keys(propSchema).map((name) => ({ name, attr: dataName(name), fallback: propSchema[name].default }));
  const tagsOf = SIMPLE_VIEWS[type];
  return (node, ...rest) => {
    const attrs = node.attrs;
    const tags = tagsOf(attrs);
    if (!tags) {
      if (fallback) return fallback(node, ...rest);
      throw new Error(`no view for this ${type} block`);
    }
    const dom = document.createElement("div");
    dom.className = "bn-block-content";
    dom.setAttribute("data-content-type", type);
    for (const p of props) {
      if (!(p.name in attrs)) continue;
      const value = attrs[p.name];
      if (p.fallback === undefined && value === undefined) continue;
      if (value !== p.fallback) dom.setAttribute(p.attr, value as string);
    }
    let parent: HTMLElement = dom;
    for (const tag of tags) {
      const el = document.createElement(tag);
      parent.appendChild(el);
      parent = el;
    }
    parent.className = "bn-inline-content";
    return { dom, contentDOM: parent };
  };
}

// Guessed heights, in em of the editor's text: the wrapper's spacing, a line of text (wrapped at
// about LINE_CHARS characters), and what each kind of block adds.
const LINE_CHARS = 60;
const LINE_EM = 1.5;
const BLOCK_EM = 0.4;
const EXTRA_EM: Readonly<Record<string, number>> = { heading: 1.5, codeBlock: 2, raw: 1.5, table: 1, callout: 1, image: 0.5 };

/** The lines `text` takes when wrapped at LINE_CHARS, each line break starting a line. */
function wrappedLines(text: string): number {
  let lines = 0;
  let at = 0;
  for (;;) {
    const end = text.indexOf("\n", at);
    const len = (end < 0 ? text.length : end) - at;
    lines += Math.max(1, Math.ceil(len / LINE_CHARS));
    if (end < 0) return lines;
    at = end + 1;
  }
}

/** The length of the text of an inline content node, read from its runs without joining them. */
function textLength(content: BlockNodeLike): number {
  let length = 0;
  for (let i = 0; i < content.childCount; i++) {
    const run = content.child(i);
    length += run.isText ? (run.text?.length ?? 0) : run.childCount > 0 ? run.textContent.length : 0;
  }
  return length;
}

/** A guess at the height of a block (its wrapper node) and its nested blocks, in em. */
export function guessedHeight(node: BlockNodeLike): number {
  if (node.childCount === 0) return 0;
  const content = node.child(0);
  const type = content.type.name;
  const source = content.attrs.source;
  const lines =
    type === "raw" && typeof source === "string"
      ? wrappedLines(source)
      : type === "codeBlock"
        ? wrappedLines(content.textContent)
        : Math.max(1, Math.ceil(textLength(content) / LINE_CHARS));
  let em = BLOCK_EM + (EXTRA_EM[type] ?? 0) + lines * (type === "raw" ? 1.25 : LINE_EM);
  if (node.childCount > 1) {
    const group = node.child(1);
    for (let i = 0; i < group.childCount; i++) em += guessedHeight(group.child(i));
  }
  return Math.round(em * 10) / 10;
}

function getterOf(proto: object, name: string): (() => unknown) | undefined {
  for (let p: object | null = proto; p; p = Object.getPrototypeOf(p)) {
    const d = Object.getOwnPropertyDescriptor(p, name);
    if (d?.get) return d.get;
  }
  return undefined;
}

type ToDOM = (node: NodeLike) => unknown;

/** The rendered attributes of a block's wrapper, or null where one renders a class or a style. */
function wrapperAttrs(items: readonly AttributeItem[], node: NodeLike): Record<string, unknown> | null {
  const attrs: Record<string, unknown> = {};
  for (const item of items) {
    const rendered = item.attribute.renderHTML ? (item.attribute.renderHTML(node.attrs) ?? {}) : { [item.name]: node.attrs[item.name] };
    for (const key of Object.keys(rendered)) {
      if (key === "class" || key === "style" || key === "__proto__") return null;
      attrs[key] = rendered[key];
    }
  }
  return attrs;
}

function outerOf(node: NodeLike, attrs: Record<string, unknown>): HTMLElement {
  const outer = document.createElement("div");
  outer.className = "bn-block-outer";
  outer.setAttribute("data-node-type", "blockOuter");
  outer.style.containIntrinsicSize = `auto ${guessedHeight(node as BlockNodeLike)}em`;
  for (const key in attrs) outer.setAttribute(key, attrs[key] as string);
  return outer;
}

/**
 * The wrapper of a block (an outer element and the block element holding its content and nested
 * blocks), its rendered attributes on both, as the library's wrapper draws it; `fallback` draws
 * the rare wrapper that renders a class or a style.
 */
export function blockWrapperDOM(items: readonly AttributeItem[], fallback: ToDOM): ToDOM {
  return (node) => {
    const attrs = wrapperAttrs(items, node);
    if (!attrs) return fallback(node);
    const outer = outerOf(node, attrs);
    const block = document.createElement("div");
    block.className = "bn-block";
    block.setAttribute("data-node-type", "blockContainer");
    for (const key in attrs) block.setAttribute(key, attrs[key] as string);
    outer.appendChild(block);
    return { dom: outer, contentDOM: block };
  };
}

/** The outer element of a block's wrapper alone (null where the wrapper renders a class or a style). */
export function blockOuterDOM(items: readonly AttributeItem[]): (node: NodeLike) => { dom: HTMLElement } | null {
  return (node) => {
    const attrs = wrapperAttrs(items, node);
    return attrs ? { dom: outerOf(node, attrs) } : null;
  };
}

type MarkToDOM = (mark: object, inline: boolean) => unknown;

/** `toDOM` answering again what it answered for the same mark, where that was a description (an array). */
export function keptMarkDOM(toDOM: MarkToDOM): MarkToDOM {
  const kept = [new WeakMap<object, unknown>(), new WeakMap<object, unknown>()];
  return (mark, inline) => {
    const cache = kept[inline ? 1 : 0];
    let spec = cache.get(mark);
    if (spec === undefined) {
      spec = toDOM(mark, inline);
      if (!Array.isArray(spec)) return spec;
      cache.set(mark, spec);
    }
    return spec;
  };
}

/** Whether a DOM description is only arrays, texts, numbers and attribute objects (no DOM nodes to move). */
function plainDescription(spec: unknown): boolean {
  if (typeof spec === "string" || typeof spec === "number") return true;
  if (Array.isArray(spec)) return spec.every(plainDescription);
  if (!spec || typeof spec !== "object" || Object.getPrototypeOf(spec) !== Object.prototype) return false;
  return Object.values(spec).every((v) => v == null || typeof v !== "object");
}

/**
 * `toDOM` answering again what it answered for a node of the same attributes object, where that was
 * a description of plain parts: the nodes it serves (table rows and cells, line breaks, nested block
 * groups) are drawn from their attributes alone, and nodes made with the same attributes share
 * one object (a long note's table cells and line breaks are thousands of them).
 */
export function keptNodeDOM(toDOM: ToDOM): ToDOM {
  const kept = new WeakMap<object, unknown>();
  return (node) => {
    let spec = kept.get(node.attrs);
    if (spec === undefined) {
      spec = toDOM(node);
      if (!Array.isArray(spec) || !plainDescription(spec)) return spec;
      kept.set(node.attrs, spec);
    }
    return spec;
  };
}

interface SpecRender {
  render?: (this: unknown, block: unknown, editor: unknown) => { dom: HTMLElement; contentDOM?: HTMLElement | null };
  meta?: { selectable?: boolean };
}

/**
 * Block types of our own whose view reads nothing of its block but its props and id, and its
 * position: made straight from the node, not from a lookup of the whole block by its position.
 */
export const SPEC_VIEWS: readonly string[] = ["raw"];

/** The view of a block of `type` (one of SPEC_VIEWS) made by its own render from the node's props. */
export function specView(type: string, propSchema: Readonly<Record<string, PropSpec>>, render: NonNullable<SpecRender["render"]>, editor: unknown): NodeViewMaker {
  const names = Object.keys(propSchema);
  return (node, ...rest) => {
    const [view, getPos, decorations, innerDecorations] = rest as [
      { state: { doc: { resolve(pos: number): { node(): NodeLike } } } },
      () => number | undefined,
      unknown,
      unknown,
    ];
    const props: Record<string, unknown> = {};
    for (const name of names) props[name] = node.attrs[name] ?? propSchema[name].default;
    const pos = getPos();
    const id = typeof pos === "number" ? view.state.doc.resolve(pos).node().attrs.id : undefined;
    const block = { id, type, props, content: undefined, children: [] };
    return render.call({ blockContentDOMAttributes: {}, props: { node, view, getPos, decorations, innerDecorations }, renderType: "nodeView" }, block, editor);
  };
}

/** Installs the views on `editor` before its view is made (they are read when it mounts). */
export function installFastNodeViews(editor: AnyEditor): void {
  const manager = (editor as unknown as { _tiptapEditor?: { extensionManager?: ExtensionManagerLike } })._tiptapEditor?.extensionManager;
  if (!manager) return;
  const proto = Object.getPrototypeOf(manager) as object;
  const attributes = getterOf(proto, "attributes");
  const nodeViews = getterOf(proto, "nodeViews");
  if (!attributes || !nodeViews) return;
  let kept: unknown[] | undefined;
  // The extensions and the schema are fixed once the editor exists, and so are their attributes.
  Object.defineProperty(manager, "attributes", { configurable: true, get: () => (kept ??= attributes.call(manager) as unknown[]) });
  // Editors given extra DOM attributes for their blocks keep the library's drawing throughout.
  if ((editor as unknown as { options?: { domAttributes?: unknown } }).options?.domAttributes) return;
  const wrapper = (editor.pmSchema.nodes.blockContainer as { spec: { toDOM?: ToDOM } } | undefined)?.spec;
  let drawOuter: ReturnType<typeof blockOuterDOM> | undefined;
  if (wrapper?.toDOM) {
    const items = (manager.attributes as AttributeItem[]).filter((a) => a.type === "blockContainer" && !!a.attribute.rendered);
    wrapper.toDOM = blockWrapperDOM(items, wrapper.toDOM);
    drawOuter = blockOuterDOM(items);
  }
  for (const type of Object.values(editor.pmSchema.marks) as Array<{ spec: { toDOM?: MarkToDOM } }>) {
    if (type.spec.toDOM) type.spec.toDOM = keptMarkDOM(type.spec.toDOM);
  }
  // Blocks and their content are drawn by the wrapper and the views; the rest from their attributes.
  for (const type of Object.values(editor.pmSchema.nodes) as unknown as Array<{ spec: { group?: string; toDOM?: ToDOM } }>) {
    const groups = (type.spec.group ?? "").split(" ");
    if (type.spec.toDOM && type !== editor.pmSchema.nodes.blockContainer && !groups.includes("bnBlock") && !groups.includes("blockContent"))
      type.spec.toDOM = keptNodeDOM(type.spec.toDOM);
  }
  const specs = editor.schema.blockSpecs as Record<string, { implementation?: SpecRender } | undefined>;
  const blockSchema = editor.schema.blockSchema as Record<string, { propSchema: Record<string, PropSpec> } | undefined>;
  Object.defineProperty(manager, "nodeViews", {
    configurable: true,
    get: () => {
      const views = { ...(nodeViews.call(manager) as Record<string, NodeViewMaker>) };
      for (const type of Object.keys(SIMPLE_VIEWS)) {
        const spec = blockSchema[type];
        if (views[type] && spec) views[type] = simpleView(type, spec.propSchema, views[type]);
      }
      for (const type of SPEC_VIEWS) {
        const spec = blockSchema[type];
        const impl = specs[type]?.implementation;
        if (views[type] && spec && impl?.render && impl.meta?.selectable !== false) views[type] = specView(type, spec.propSchema, impl.render, editor);
      }
      // Blocks far out of view when a long note opens are drawn light until they come near it.
      if (drawOuter) views.blockContainer = lightBlockView(drawOuter as never, views.blockContainer as never) as unknown as NodeViewMaker;
      return views;
    },
  });
}
