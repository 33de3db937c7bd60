// From a note's blocks to the editing state's nodes, built directly for blocks of plain styled text
// and links, blocks without content (rules, images, raw source) and tables without merged cells,
// and by the library's own conversion for the rest: the very nodes the library would build, without
// its per-block cost (a style's mark made anew for every run, each node checked against its content,
// a table's cell grid worked out anew for every cell).
import { blockToNode, type BlockNoteEditor } from "@blocknote/core";

import type { ParsedBlock } from "./blocks";

type AnyEditor = BlockNoteEditor<any, any, any>;
type PmNode = AnyEditor["prosemirrorState"]["doc"];
type PmSchema = AnyEditor["pmSchema"];
type PmMark = PmNode["marks"][number];

interface Cell {
  type?: string;
  props?: Record<string, unknown>;
  content?: unknown;
}

interface TableContent {
  type: "tableContent";
  rows?: Array<{ cells?: unknown[] }>;
  headerRows?: number;
  headerCols?: number;
  columnWidths?: Array<number | undefined>;
}

interface Item {
  type?: string;
  text?: unknown;
  styles?: Record<string, unknown>;
  href?: unknown;
  content?: unknown;
}

/** Builds nodes over one schema, its marks made once for each set of styles. */
export class NodeBuilder {
  private readonly schema: PmSchema;
  private readonly marks = new Map<string, readonly PmMark[]>();
  private readonly links = new Map<string, PmMark>();
  /** The first cell made of each kind and attributes: later ones share its attributes, and so their drawing. */
  private readonly cells = new Map<string, PmNode>();

  constructor(schema: PmSchema) {
    this.schema = schema;
  }

  private styleMarks(styles: Record<string, unknown> | undefined): readonly PmMark[] | null {
    const names = Object.keys(styles ?? {});
    if (names.length === 0) return [];
    const key = names.join(" ");
    let marks = this.marks.get(key);
    if (!marks) {
      const made: PmMark[] = [];
      for (const name of names) {
        const type = this.schema.marks[name];
        if (!type || styles![name] !== true) return null;
        made.push(type.create());
      }
      marks = made;
      this.marks.set(key, marks);
    }
    return marks;
  }

  private link(href: string): PmMark {
    let mark = this.links.get(href);
    if (!mark) {
      mark = this.schema.marks.link.create({ href });
      this.links.set(href, mark);
    }
    return mark;
  }

  /** The text (and line break) nodes of a styled run, as the library splits it. */
  private run(item: Item, code: boolean, into: PmNode[], link: PmMark | null): boolean {
    if (item.type !== "text" || typeof item.text !== "string") return false;
    const marks = this.styleMarks(item.styles);
    if (!marks) return false;
    const pieces = code ? [item.text] : item.text.split(/(\n)/g);
    for (const piece of pieces) {
      if (piece === "") continue;
      if (piece === "\n" && !code) {
        into.push(this.schema.nodes.hardBreak.create());
        continue;
      }
      const text = this.schema.text(piece, marks as PmMark[]);
      into.push(link ? text.mark([...text.marks, link]) : text);
    }
    return true;
  }

  private inline(content: unknown, code: boolean): PmNode[] | null {
    if (!Array.isArray(content)) return null;
    const out: PmNode[] = [];
    for (const item of content as Item[]) {
      if (item.type === "link" && typeof item.href === "string" && Array.isArray(item.content)) {
        const mark = this.link(item.href);
        for (const inner of item.content as Item[]) if (!this.run(inner, code, out, mark)) return null;
      } else if (!this.run(item, code, out, null)) return null;
    }
    return out;
  }

  /** The block container of `block`, built directly where its kind allows, else by the library. */
  block(block: ParsedBlock): PmNode {
    return this.direct(block) ?? (blockToNode(block as never, this.schema) as PmNode);
  }

  /** A table cell of `type` holding `paragraph`, sharing the attributes of the first one made like it. */
  private cell(type: PmSchema["nodes"][string], attrs: Record<string, unknown>, paragraph: PmNode): PmNode {
    const key = `${type.name} ${JSON.stringify(attrs)}`;
    const first = this.cells.get(key);
    if (first) return first.copy(first.content.replaceChild(0, paragraph));
    const made = type.create(attrs, paragraph);
    this.cells.set(key, made);
    return made;
  }

  /**
   * A table's rows. Without merged cells every cell stands in its own column, which the library
   * finds by building the table's cell grid for each cell; a table with merged cells is left to it.
   */
  private tableRows(table: TableContent): PmNode[] | null {
    const { nodes } = this.schema;
    const rows = table.rows;
    if (!Array.isArray(rows)) return null;
    const widths = table.columnWidths ?? [];
    const headerRows = table.headerRows ?? 0;
    const headerCols = table.headerCols ?? 0;
    const out: PmNode[] = [];
    for (let r = 0; r < rows.length; r++) {
      const cells = rows[r].cells;
      if (!Array.isArray(cells)) return null;
      const made: PmNode[] = [];
      for (let c = 0; c < cells.length; c++) {
        const cell = cells[c] as Cell | unknown[] | null;
        if (!cell || typeof cell !== "object") return null;
        const props = Array.isArray(cell) ? undefined : cell.props;
        if (!Array.isArray(cell) && cell.type !== "tableCell") return null;
        if (((props?.colspan as number | undefined) ?? 1) !== 1 || ((props?.rowspan as number | undefined) ?? 1) !== 1) return null;
        const inline = Array.isArray(cell) ? this.inline(cell, false) : cell.content ? this.inline(cell.content, false) : [];
        if (!inline) return null;
        const type = c < headerCols || r < headerRows ? nodes.tableHeader : nodes.tableCell;
        made.push(this.cell(type, { ...props, colwidth: widths[c] ? [widths[c]] : null }, nodes.tableParagraph.create(undefined, inline)));
      }
      out.push(nodes.tableRow.create(undefined, made));
    }
    return out;
  }

  private direct(block: ParsedBlock): PmNode | null {
    const type = this.schema.nodes[block.type];
    if (!type || !block.id || !type.isInGroup("blockContent")) return null;
    let content: PmNode;
    if (Array.isArray(block.content) && type.inlineContent) {
      const inline = this.inline(block.content, !!type.spec.code);
      if (!inline) return null;
      content = type.create(block.props ?? {}, inline);
    } else if (block.content === undefined && type.contentMatch.validEnd) {
      content = type.create(block.props ?? {});
    } else if ((block.content as TableContent | undefined)?.type === "tableContent") {
      const rows = this.tableRows(block.content as TableContent);
      if (!rows) return null;
      content = type.create(block.props ?? {}, rows);
    } else return null;
    const children = (block.children ?? []).map((c) => this.block(c));
    const group = children.length > 0 ? this.schema.nodes.blockGroup.create(undefined, children) : null;
    return this.schema.nodes.blockContainer.create({ id: block.id, ...block.props }, group ? [content, group] : [content]);
  }
}

/**
 * Tells the library that `node` reads back as `block` (and its nested blocks as the block's
 * children): each block's view looks its block up when it is made, and would otherwise convert
 * every node of a long note back into a block once more.
 */
function remember(cache: AnyEditor["blockCache"], node: PmNode, block: ParsedBlock): void {
  cache.set(node, block as never);
  const children = block.children ?? [];
  const group = node.childCount > 1 ? node.child(1) : null;
  if (!group || group.childCount !== children.length) return;
  children.forEach((child, i) => remember(cache, group.child(i), child));
}

/**
 * Replaces the whole document of `editor` with `blocks`, as one step the history does not keep.
 * The blocks are the library's own reading of the nodes built for them (the parse gives blocks as
 * the library reads them), so they stand in its cache for those nodes; they must not change later.
 */
export function replaceDocument(editor: AnyEditor, blocks: readonly ParsedBlock[]): void {
  const builder = new NodeBuilder(editor.pmSchema);
  const nodes = blocks.map((b) => builder.block(b));
  nodes.forEach((node, i) => remember(editor.blockCache, node, blocks[i]));
  editor.transact((tr) => {
    tr.replaceWith(1, tr.doc.content.size - 1, nodes);
    tr.setMeta("addToHistory", false);
  });
}
