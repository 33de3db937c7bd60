// Every CommonMark example with its first paragraph edited, through the editor's real schema and
// parser: one character typed at its end, or its last word made bold. The saved note renders as
// the example did, with that character, or with that word in bold.
import { BlockNoteEditor } from "@blocknote/core";
import { tests as examples } from "commonmark-spec";
import { describe, expect, it } from "vitest";

import { renderedChange, renderer } from "../../e2e/line-changes";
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

/**
 * For each example whose first paragraph construct is shown as one paragraph block with text:
 * `edit` applied to the editor at the end of that paragraph's text, then `check` of the example's
 * body and the save. Answers how many were edited and what went wrong.
 */
async function eachExample(
  edit: (editor: Ed, end: number) => boolean,
  check: (body: string, saved: string) => string | null,
): Promise<{ edited: number; failed: string[] }> {
  const failed: string[] = [];
  let edited = 0;
  for (const example of examples) {
    const body = example.markdown.replace(/→/g, "\t");
    const editor = BlockNoteEditor.create({ schema: editorSchema }) as unknown as Ed;
    const { blocks, source } = await loadFromMarkdown(editor as unknown as MarkdownParser, body);
    if (blocks.length === 0) continue;
    editor.replaceBlocks(editor.document, blocks as never);
    source.attach(editor.prosemirrorState.doc as unknown as DocNode);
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
    if (!edit(editor, end)) continue;
    edited++;
    const saved = source.write(editor.prosemirrorState.doc as unknown as DocNode, (bid, _type, spacing) =>
      exportedBlock(editor as unknown as BlockExporter<ExportableBlock>, bid, spacing),
    );
    const wrong = check(body, saved);
    if (wrong) failed.push(`example ${example.number} (${example.section}): ${wrong}`);
  }
  return { edited, failed };
}

describe("CommonMark examples with their first paragraph edited", () => {
  it("render as before, with a character typed at its end", async () => {
    const { edited, failed } = await eachExample(
      (editor, end) => {
        editor.transact((tr) => {
          tr.insertText("x", end);
        });
        return true;
      },
      (body, saved) => renderedChange(body, saved, "x"),
    );
    expect(edited).toBeGreaterThan(300);
    expect(failed).toEqual([]);
  }, 120_000);

  it("render as before, with its last word in bold", async () => {
    let word = "";
    const { edited, failed } = await eachExample(
      (editor, end) => {
        // The last word of the paragraph's last text, when that text has no style.
        const node = editor.prosemirrorState.doc.resolve(end).nodeBefore;
        if (!node?.isText || node.marks.length > 0) return false;
        const m = /[\p{L}\p{N}]+(?=[^\p{L}\p{N}]*$)/u.exec(node.text!);
        if (!m) return false;
        word = m[0];
        const from = end - node.nodeSize + m.index;
        editor.transact((tr) => {
          tr.addMark(from, from + word.length, editor.pmSchema.marks.bold.create());
        });
        return true;
      },
      (body, saved) => {
        const a = renderer.render(body);
        const b = renderer.render(saved);
        // The same page once the word's bold is taken away again.
        const bold = `<strong>${word}</strong>`;
        const at = b.lastIndexOf(bold);
        return at >= 0 && b.slice(0, at) + word + b.slice(at + bold.length) === a
          ? null
          : `renders otherwise: ${JSON.stringify(a.slice(0, 120))} -> ${JSON.stringify(b.slice(0, 120))}`;
      },
    );
    expect(edited).toBeGreaterThan(120);
    expect(failed).toEqual([]);
  }, 120_000);
});
