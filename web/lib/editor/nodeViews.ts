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
function wrappedLines(text: string, breaks: boolean): number {
  if (!breaks) return Math.max(1, Math.ceil(text.length / LINE_CHARS));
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

/** A guess at the height of a block (its wrapper node) and its nested blocks, in em. */
export function guessedHeight(node: BlockNodeLike): number {
  if (node.childCount === 0) return 0;
  const content = node.child(0);
  const type = content.type.name;
  const source = content.attrs.source;
  const text = type === "raw" && typeof source === "string" ? source : content.textContent;
  const lines = wrappedLines(text, type === "codeBlock" || type === "raw");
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

/**
 * The wrapper of a block (an outer element and the block element holding its content and nested
 * blocks), its rendered attributes on both, as the library's wrapper draws it; `fallback` draws
 * the rare wrapper that renders a class or a style.
 */
export function blockWrapperDOM(items: readonly AttributeItem[], fallback: ToDOM): ToDOM {
  return (node) => {
    const attrs: Record<string, unknown> = {};
    for (const item of items) {
      const rendered = item.attribute.renderHTML ? (item.attribute.renderHTML(node.attrs) ?? {}) : { [item.name]: node.attrs[item.name] };
      for (const key of Object.keys(rendered)) {
        if (key === "class" || key === "style" || key === "__proto__") return fallback(node);
        attrs[key] = rendered[key];
      }
    }
    const outer = document.createElement("div");
    outer.className = "bn-block-outer";
    outer.setAttribute("data-node-type", "blockOuter");
    outer.style.containIntrinsicSize = `auto ${guessedHeight(node as BlockNodeLike)}em`;
    for (const key in attrs) outer.setAttribute(key, attrs[key] as string);
    const block = document.createElement("div");
    block.className = "bn-block";
    block.setAttribute("data-node-type", "blockContainer");
    for (const key in attrs) block.setAttribute(key, attrs[key] as string);
    outer.appendChild(block);
    return { dom: outer, contentDOM: block };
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
  if (wrapper?.toDOM) {
    const items = (manager.attributes as AttributeItem[]).filter((a) => a.type === "blockContainer" && !!a.attribute.rendered);
    wrapper.toDOM = blockWrapperDOM(items, wrapper.toDOM);
  }
  for (const type of Object.values(editor.pmSchema.marks) as Array<{ spec: { toDOM?: MarkToDOM } }>) {
    if (type.spec.toDOM) type.spec.toDOM = keptMarkDOM(type.spec.toDOM);
  }
  const blockSchema = editor.schema.blockSchema as Record<string, { propSchema: Record<string, PropSpec> } | undefined>;
  Object.defineProperty(manager, "nodeViews", {
    configurable: true,
    get: () => {
      const views = { ...(nodeViews.call(manager) as Record<string, NodeViewMaker>) };
      for (const type of Object.keys(SIMPLE_VIEWS)) {
        const spec = blockSchema[type];
        if (views[type] && spec) views[type] = simpleView(type, spec.propSchema, views[type]);
      }
      return views;
    },
  });
}
