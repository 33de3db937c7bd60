// A text block's text as the extensions read it: one character per position of its content, a
// line feed for every inline node that is not text (a hard break), so that offsets are positions.
import type { Node as PMNode } from "@tiptap/pm/model";

// Nodes never change, so a block's text is read once for all the extensions that scan it.
const texts = new WeakMap<PMNode, string>();

export function blockText(node: PMNode): string {
  let text = texts.get(node);
  if (text === undefined) {
    text = node.textBetween(0, node.content.size, undefined, "\n");
    texts.set(node, text);
  }
  return text;
}

/** Whether the block is a code block (its text is code, not Markdown). */
export const isCode = (node: PMNode): boolean => Boolean(node.type.spec.code);
