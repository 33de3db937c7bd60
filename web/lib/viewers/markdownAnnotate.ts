// The Markdown viewer's annotate mode: each top-level rendered element is wrapped in a block that
// carries its range in the Markdown source (`data-orv-start`, `data-orv-end`), so that a click
// names the source range to rewrite.
import type { Element as HastElement, ElementContent, Root, RootContent } from "hast";

/** A rehype step: every top-level element that has source positions goes into a block carrying its range. */
export function rehypeSourceRanges() {
  return (tree: Root) => {
    tree.children = tree.children.map((child: RootContent): RootContent => {
      if (child.type !== "element") return child;
      const start = child.position?.start.offset;
      const end = child.position?.end.offset;
      if (typeof start !== "number" || typeof end !== "number") return child;
      const block: HastElement = {
        type: "element",
        tagName: "div",
        properties: { className: ["orv-fv__md-range"], dataOrvStart: start, dataOrvEnd: end },
        children: [child as ElementContent],
        position: child.position,
      };
      return block;
    });
  };
}

/** The range of the element (or its nearest ancestor) that carries one, below `container`; null when none or empty. */
export function sourceRangeOf(
  target: EventTarget | null,
  container: HTMLElement | null,
): { start: number; end: number; element: HTMLElement } | null {
  let node = target as Node | null;
  while (node && node.nodeType !== 1) node = node.parentNode;
  const el = (node as HTMLElement | null)?.closest?.<HTMLElement>("[data-orv-start][data-orv-end]");
  if (!el || (container && !container.contains(el))) return null;
  const start = Number(el.dataset.orvStart);
  const end = Number(el.dataset.orvEnd);
  if (!Number.isInteger(start) || !Number.isInteger(end) || end <= start) return null;
  return { start, end, element: el };
}

/** The selection passed to the rewrite: the range with white space collapsed, at most 200 characters. */
export function rewriteSelection(source: string): string {
  return Array.from(source.replace(/\s+/g, " ").trim()).slice(0, 200).join("");
}

/**
 * The range to rewrite, or the dictionary key of the message that refuses it: past the end of the
 * text it no longer exists, and a blank range has nothing to edit.
 */
export function checkSourceRange(range: { start: number; end: number }, text: string): { start: number; end: number } | { refused: string } {
  if (range.start < 0 || range.end > text.length || range.end <= range.start) return { refused: "file.annotate.selectionInvalid" };
  return text.slice(range.start, range.end).trim() === "" ? { refused: "file.annotate.emptySelection" } : range;
}
