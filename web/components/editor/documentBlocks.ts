// Reading and placing the editor's top-level blocks.
import { titleMatches } from "@/lib/workspace";

import type { EditorBlock, EditorInstance } from "./schema";

export function isEmptyParagraph(block: EditorBlock): boolean {
  return block.type === "paragraph" && (!Array.isArray(block.content) || block.content.length === 0);
}

function blockText(block: EditorBlock): string {
  if (!Array.isArray(block.content)) return "";
  return block.content.map((c) => ("text" in c ? c.text : "content" in c ? c.content.map((x) => ("text" in x ? x.text : "")).join("") : "")).join("");
}

/** Whether the document's first non-empty block is a level-1 heading equal to the title. */
export function titleInBody(blocks: EditorBlock[], title: string): boolean {
  const first = blocks.find((b) => !isEmptyParagraph(b));
  return !!first && first.type === "heading" && first.props.level === 1 && titleMatches(title, blockText(first));
}

/**
 * The document's top-level blocks up to its first one that is not an empty paragraph, read from
 * the editing state without converting the whole document (a keystroke in a long note stays cheap).
 */
export function leadingBlocks(editor: EditorInstance): EditorBlock[] {
  const group = editor.prosemirrorState.doc.firstChild;
  const out: EditorBlock[] = [];
  if (!group) return out;
  for (let i = 0; i < group.childCount; i++) {
    const container = group.child(i);
    const content = container.firstChild;
    const id = container.attrs.id as string | undefined;
    if (!id) continue;
    if (content && content.type.name === "paragraph" && content.content.size === 0) continue;
    const block = editor.getBlock(id);
    if (block) out.push(block);
    break;
  }
  return out;
}

function isEmptyDocument(editor: EditorInstance): boolean {
  const doc = editor.document;
  return doc.length === 0 || (doc.length === 1 && isEmptyParagraph(doc[0]));
}

/** Inserts parsed blocks after `after` (or the last block); an empty document is replaced. */
export function insertBlocksAfter(editor: EditorInstance, blocks: EditorBlock[], after?: string | null): void {
  if (blocks.length === 0) return;
  if (isEmptyDocument(editor)) {
    editor.replaceBlocks(editor.document, blocks);
    return;
  }
  const doc = editor.document;
  const ref = (after && editor.getBlock(after)) || doc[doc.length - 1];
  editor.insertBlocks(blocks, ref, "after");
}

/** Inserts the blocks `markdown` parses to after `after` (or the last block). */
export function insertMarkdownAfter(editor: EditorInstance, markdown: string, after?: string | null): void {
  insertBlocksAfter(editor, editor.tryParseMarkdownToBlocks(markdown) as EditorBlock[], after);
}
