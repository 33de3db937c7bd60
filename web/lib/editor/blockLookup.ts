// Block lookup by id in O(1) for repeated lookups in one document state. The library finds a block
// by walking the document from its start, and every block view looks itself up when it is made, so
// showing a long note costs the square of its block count; a position table built once per
// document state (on its second lookup, so that a lone lookup after a keystroke stays an early-exit
// walk) makes that linear. The ids the library makes for blocks come from our pool of random bytes.
import { nodeToBlock, UniqueID, type BlockNoteEditor } from "@blocknote/core";

import { newBlockId } from "./source/ids";

type AnyEditor = BlockNoteEditor<any, any, any>;
type PmNode = AnyEditor["prosemirrorState"]["doc"];

function positionsOf(doc: PmNode): Map<string, number> {
  const map = new Map<string, number>();
  doc.descendants((node, pos) => {
    const id = node.attrs?.id as unknown;
    if (typeof id === "string" && node.type.isInGroup("bnBlock")) map.set(id, pos);
    // Inside a block only its nested block groups hold further blocks.
    return (
      node.type.isInGroup("bnBlock") ||
      node.type.name === "blockGroup" ||
      node.type.name === "doc" ||
      node.type.name === "column" ||
      node.type.name === "columnList"
    );
  });
  return map;
}

export function installFastBlockLookup(editor: AnyEditor): void {
  const original = editor.getBlock.bind(editor);
  let doc: PmNode | null = null;
  let lookups = 0;
  let table: Map<string, number> | null = null;
  (editor as { getBlock: AnyEditor["getBlock"] }).getBlock = ((identifier: string | { id: string }) => {
    const id = typeof identifier === "string" ? identifier : identifier.id;
    const current = editor.prosemirrorState.doc;
    if (current !== doc) {
      doc = current;
      lookups = 0;
      table = null;
    }
    if (++lookups < 2) return original(identifier);
    table ??= positionsOf(current);
    const pos = table.get(id);
    const node = pos == null ? null : current.nodeAt(pos);
    if (!node || node.attrs.id !== id) return original(identifier);
    return nodeToBlock(
      node,
      editor.pmSchema,
      editor.schema.blockSchema,
      editor.schema.inlineContentSchema,
      editor.schema.styleSchema,
      editor.blockCache,
    );
  }) as AnyEditor["getBlock"];
}

/**
 * The ids the library gives the blocks it reads from a document (its own Markdown parse among
 * them) drawn from the same pool of random bytes as ours, not from a fresh draw for each: the
 * same random version 4 UUIDs.
 */
export function installFastIds(): void {
  const options = (UniqueID as unknown as { options?: { generateID?: () => string } }).options;
  if (options && typeof options.generateID === "function") options.generateID = newBlockId;
}
