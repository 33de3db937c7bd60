// Writing a note back after edits next to its constructs, through the editor's real schema and
// parser: a changed block in its place keeps the text around it; an indented code block stays
// code whatever happens beside it; a line that would turn into an underline keeps its break; a
// note reopened from its saved blocks writes what was saved.
import { BlockNoteEditor } from "@blocknote/core";
import { describe, expect, it } from "vitest";

import { loadForBlocks, loadFromMarkdown, type DocNode, type MarkdownParser, type SourceDocument } from "../../lib/editor/source";

import { editorSchema } from "./Editor";

window.matchMedia ??= (q: string) =>
  ({ matches: false, media: q, addEventListener() {}, removeEventListener() {}, addListener() {}, removeListener() {} }) as unknown as MediaQueryList;

type Ed = BlockNoteEditor<typeof editorSchema.blockSchema, typeof editorSchema.inlineContentSchema, typeof editorSchema.styleSchema>;

function writeOf(editor: Ed, source: SourceDocument): string {
  return source.write(editor.prosemirrorState.doc as unknown as DocNode, (id) => {
    const block = editor.getBlock(id);
    if (!block) return "";
    return block.type === "raw" ? (block.props as { source: string }).source : editor.blocksToMarkdownLossy([block]);
  });
}

async function open(markdown: string) {
  const editor = BlockNoteEditor.create({ schema: editorSchema }) as unknown as Ed;
  const { blocks, source } = await loadFromMarkdown(editor as unknown as MarkdownParser, markdown);
  editor.replaceBlocks(editor.document, blocks as never);
  source.attach(editor.prosemirrorState.doc as unknown as DocNode);
  return { editor, write: () => writeOf(editor, source) };
}

const holding = (editor: Ed, needle: string) => {
  const block = editor.document.find((b) => JSON.stringify(b.content ?? "").includes(needle));
  if (!block) throw new Error(`no block holds ${needle}`);
  return block;
};

function append(editor: Ed, needle: string, text: string, styles: Record<string, true> = {}) {
  const block = holding(editor, needle);
  editor.updateBlock(block, { content: [...(block.content as never[]), { type: "text", text, styles }] } as never);
}

describe("edits beside a note's constructs", () => {
  it.each([
    ["a paragraph right under its heading", "# Title\nFirst para\n\nLast\n", "First para", "# Title\nFirst para!\n\nLast\n"],
    ["a paragraph between two blank lines and a trailing blank", "aaa\n\n\nbbb\n  \n", "aaa", "aaa!\n\n\nbbb\n  \n"],
    ["a paragraph before indented code", "Text\n\n    code\n", "Text", "Text!\n\n    code\n"],
    ["an item of a list right under a paragraph", "Pattern\n - item one\n - item two\n", "item one", "Pattern\n - item one!\n - item two\n"],
  ])("%s keeps the text around it", async (_name, markdown, needle, written) => {
    const { editor, write } = await open(markdown);
    append(editor, needle, "!");
    expect(write()).toBe(written);
  });

  it("keeps an indented code block code when the paragraph before it goes", async () => {
    const { editor, write } = await open("Text\n\n    code\n");
    editor.removeBlocks([holding(editor, "Text")]);
    expect(write()).toBe("    code\n");
  });

  it("keeps the break before a line that would underline the paragraph, with soft breaks elsewhere", async () => {
    const { editor, write } = await open("Foo\nbar\n\\---\nbaz\n");
    // A bold mark is not typed text: the paragraph is exported.
    append(editor, "Foo", "!", { bold: true });
    const out = write();
    expect(out).not.toMatch(/^-{3}$/m);
    expect(out.split("\n").filter((l) => l.endsWith("\\"))).toEqual([expect.stringMatching(/^\\?-{3}\\$/)]);
  });

  it("reopened from its saved blocks, a note with raw constructs writes what was saved", async () => {
    const first = await open("Intro\n\n<div>html</div>\n\n[d]: https://example.org\n\nEnd\n");
    append(first.editor, "Intro", "!");
    const saved = first.write();
    const editor = BlockNoteEditor.create({ schema: editorSchema, initialContent: first.editor.document as never }) as unknown as Ed;
    const source = await loadForBlocks(editor as unknown as MarkdownParser, saved, editor.document as never);
    source.attach(editor.prosemirrorState.doc as unknown as DocNode);
    // Every construct pairs with its block: a change to the last one touches nothing else.
    append(editor, "End", "!");
    expect(writeOf(editor, source)).toBe("Intro!\n\n<div>html</div>\n\n[d]: https://example.org\n\nEnd!\n");
  });
});
