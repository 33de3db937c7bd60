// Every CommonMark example with one character typed at the end of its first paragraph, through the
// editor's real schema and parser: the saved note renders as the example did, with that character.
import { BlockNoteEditor } from "@blocknote/core";
import { tests as examples } from "commonmark-spec";
import { describe, expect, it } from "vitest";

import { renderedChange } from "../../e2e/line-changes";
import {
  exportedBlock,
  layoutOf,
  loadFromMarkdown,
  type BlockExporter,
  type DocNode,
  type ExportableBlock,
  type MarkdownParser,
} from "../../lib/editor/source";

import { editorSchema } from "./Editor";

window.matchMedia ??= (q: string) =>
  ({ matches: false, media: q, addEventListener() {}, removeEventListener() {}, addListener() {}, removeListener() {} }) as unknown as MediaQueryList;

type Ed = BlockNoteEditor<typeof editorSchema.blockSchema, typeof editorSchema.inlineContentSchema, typeof editorSchema.styleSchema>;

describe("CommonMark examples with a character typed into their first paragraph", () => {
  it("render as before, with the character", async () => {
    const failed: string[] = [];
    let typed = 0;
    for (const example of examples) {
      const body = example.markdown.replace(/→/g, "\t");
      const editor = BlockNoteEditor.create({ schema: editorSchema }) as unknown as Ed;
      const { blocks, source } = await loadFromMarkdown(editor as unknown as MarkdownParser, body);
      if (blocks.length === 0) continue;
      editor.replaceBlocks(editor.document, blocks as never);
      source.attach(editor.prosemirrorState.doc as unknown as DocNode);
      // The first paragraph construct shown as one paragraph block with text.
      const layout = layoutOf(body);
      const group = source.groups.findIndex((g, i) => layout.segments[i]?.kind === "paragraph" && !layout.segments[i].raw && g.ids.length === 1);
      const id = group >= 0 ? source.groups[group].ids[0] : null;
      const block = id ? editor.getBlock(id) : null;
      if (!block || block.type !== "paragraph" || !Array.isArray(block.content) || block.content.length === 0) continue;
      let end = -1;
      editor.prosemirrorState.doc.descendants((node, pos) => {
        if (end >= 0) return false;
        if (node.attrs.id === id && node.firstChild) end = pos + node.firstChild.nodeSize;
      });
      editor.transact((tr) => {
        tr.insertText("x", end);
      });
      typed++;
      const saved = source.write(editor.prosemirrorState.doc as unknown as DocNode, (bid, _type, spacing) =>
        exportedBlock(editor as unknown as BlockExporter<ExportableBlock>, bid, spacing),
      );
      const wrong = renderedChange(body, saved, "x");
      if (wrong) failed.push(`example ${example.number} (${example.section}): ${wrong}`);
    }
    expect(typed).toBeGreaterThan(200);
    expect(failed).toEqual([]);
  }, 120_000);
});
