// A text block's text as the extensions read it: one character per position of its content, a
// line feed for every inline node that is not text (a hard break), so that offsets are positions.
import type { Node as PMNode } from "@tiptap/pm/model";

export function blockText(node: PMNode): string {
  return node.textBetween(0, node.content.size, undefined, "\n");
}

/** Whether the block is a code block (its text is code, not Markdown). */
export const isCode = (node: PMNode): boolean => Boolean(node.type.spec.code);
