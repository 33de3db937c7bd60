// Writing a note back through the editor's real schema and parser: what is unchanged stands as it
// was, byte for byte; what changed follows the note's own way of writing.
import { BlockNoteEditor } from "@blocknote/core";
import { describe, expect, it } from "vitest";

import {
  exportedBlock,
  loadForBlocks,
  loadFromMarkdown,
  type BlockExporter,
  type DocNode,
  type ExportableBlock,
  type MarkdownParser,
  type ParsedBlock,
  type SourceDocument,
} from "../../lib/editor/source";

import { editorSchema } from "./Editor";

window.matchMedia ??= (q: string) =>
  ({ matches: false, media: q, addEventListener() {}, removeEventListener() {}, addListener() {}, removeListener() {} }) as unknown as MediaQueryList;

type Ed = BlockNoteEditor<typeof editorSchema.blockSchema, typeof editorSchema.inlineContentSchema, typeof editorSchema.styleSchema>;

async function open(markdown: string): Promise<{ editor: Ed; source: SourceDocument; write: () => string }> {
  const editor = BlockNoteEditor.create({ schema: editorSchema }) as unknown as Ed;
  const { blocks, source } = await loadFromMarkdown(editor as unknown as MarkdownParser, markdown);
  editor.replaceBlocks(editor.document, (blocks.length ? blocks : [{ type: "paragraph" }]) as never);
  source.attach(editor.prosemirrorState.doc as unknown as DocNode);
  return { editor, source, write: () => writeOf(editor, source) };
}

function writeOf(editor: Ed, source: SourceDocument): string {
  return source.write(editor.prosemirrorState.doc as unknown as DocNode, (id, _type, spacing) =>
    exportedBlock(editor as unknown as BlockExporter<ExportableBlock>, id, spacing),
  );
}

/** Appends `text` to the inline content of the top-level block holding `needle`. */
function appendTo(editor: Ed, needle: string, text: string) {
  const block = editor.document.find((b) => JSON.stringify(b.content ?? "").includes(needle));
  if (!block) throw new Error(`no block holds ${needle}`);
  editor.updateBlock(block, { content: [...(block.content as never[]), { type: "text", text, styles: {} }] } as never);
}

describe("writing a note back", () => {
  it.each([
    ["a wiki link with a label", "| [[a\\|b]] | x |\n|---|---|\n| 1 | 2 |\n", "[[a\\|b]]!"],
    ["an embed with a size", "| ![[p.png\\|200]] | x |\n|---|---|\n| 1 | 2 |\n", "![[p.png\\|200]]!"],
    ["a bar of text", "| a \\| b | x |\n|---|---|\n| 1 | 2 |\n", "a \\| b!"],
  ])("an edited table cell holding %s escapes its bar once", async (_name, md, cell) => {
    const { editor, write } = await open(md);
    const table = editor.document.find((b) => b.type === "table")!;
    const content = JSON.parse(JSON.stringify(table.content)) as { rows: Array<{ cells: Array<{ content: Array<{ text: string }> }> }> };
    const first = content.rows[0].cells[0].content;
    first[first.length - 1].text += "!";
    editor.updateBlock(table, { content } as never);
    expect(write().split("\n")[0]).toMatch(new RegExp(`^\\|\\s*${cell.replace(/[\\[\]|!.()]/g, (c) => `\\${c}`)}\\s*\\|`));
  });

  it.each([
    ["CRLF line endings", "# Title\r\n\r\nFirst para\r\nsoft line\r\n\r\n- a\r\n- b\r\n"],
    ["a byte-order mark", "\uFEFFHello\n\nWorld\n"],
    [
      "HTML, comments and definitions",
      '<p align="center"><img src="x.png" width="80"></p>\n\n<!-- keep -->\n\nSee [the docs][d] and <kbd>Ctrl</kbd>.\n\n[d]: https://example.org "Docs"\n',
    ],
    ["setext headings, indented code and loose lists", "Title\n=====\n\n    code here\n\n* one\n\n* two\n\n***\n"],
    ["no trailing newline", "last line"],
  ])("keeps %s unchanged when nothing is edited", async (_name, markdown) => {
    const { write } = await open(markdown);
    expect(write()).toBe(markdown);
  });

  it("rewrites only the edited paragraph, with soft breaks kept soft and CRLF kept", async () => {
    const md = "Intro line\r\ncontinued\r\n\r\n| a | b |\r\n|---|---|\r\n| 1 | 2 |\r\n\r\nOther  para\r\n";
    const { editor, write } = await open(md);
    appendTo(editor, "Intro line", "!");
    expect(write()).toBe("Intro line\r\ncontinued!\r\n\r\n| a | b |\r\n|---|---|\r\n| 1 | 2 |\r\n\r\nOther  para\r\n");
  });

  it("follows the note's list marker, rule, fence and setext headings in new blocks", async () => {
    const md = "Head\n====\n\n- one\n- two\n\n---\n\n~~~js\nx\n~~~\n";
    const { editor, write } = await open(md);
    const two = editor.document.find((b) => JSON.stringify(b.content).includes("two"))!;
    editor.insertBlocks([{ type: "bulletListItem", content: "new" }], two, "after");
    const last = editor.document[editor.document.length - 1];
    editor.insertBlocks(
      [
        { type: "heading", props: { level: 1 }, content: "Second" },
        { type: "divider" },
        { type: "codeBlock", props: { language: "js" }, content: "y" },
      ] as never,
      last,
      "after",
    );
    expect(write()).toBe("Head\n====\n\n- one\n- two\n- new\n\n---\n\n~~~js\nx\n~~~\n\nSecond\n======\n\n---\n\n~~~js\ny\n~~~\n");
  });

  it("drops a deleted construct with its gap and keeps the neighbours as they stood", async () => {
    const { editor, write } = await open("A  \n\nB\n\n1) x\n2) y\n");
    editor.removeBlocks([editor.document.find((b) => JSON.stringify(b.content).includes('"B"'))!]);
    expect(write()).toBe("A  \n\n1) x\n2) y\n");
  });

  it("writes an edited raw block's source, a changed numbered item in sequence", async () => {
    const { editor, write } = await open("<div>old</div>\n\n1. a\n2. b\n");
    const raw = editor.document.find((b) => b.type === "raw")!;
    editor.updateBlock(raw, { props: { source: "<div>new</div>" } } as never);
    appendTo(editor, '"b"', "c");
    expect(write()).toBe("<div>new</div>\n\n1. a\n2. bc\n");
  });

  it("an editor opened from saved blocks pairs them with the body and writes it back", async () => {
    const md = "# T\n\nSome *text* here\n\n<details>x</details>\n\n- [ ] task\n";
    const first = await open(md);
    const saved = JSON.parse(JSON.stringify(first.editor.document)) as ParsedBlock[];
    const editor = BlockNoteEditor.create({ schema: editorSchema, initialContent: saved as never }) as unknown as Ed;
    const shown = editor.prosemirrorState.doc as unknown as DocNode;
    const source = await loadForBlocks(editor as unknown as MarkdownParser, md, saved);
    source.attach(shown);
    expect(writeOf(editor, source)).toBe(md);
    appendTo(editor, "task", " done");
    expect(writeOf(editor, source)).toBe("# T\n\nSome *text* here\n\n<details>x</details>\n\n- [ ] task done\n");
  });

  it("gives every block of a long note an id of its own, a random UUID as the library's", async () => {
    const md = Array.from({ length: 1200 }, (_, i) => `- item ${i}`).join("\n") + "\n";
    const { blocks } = await loadFromMarkdown(BlockNoteEditor.create({ schema: editorSchema }) as unknown as MarkdownParser, md);
    const ids = blocks.map((b) => b.id);
    expect(new Set(ids).size).toBe(1200);
    expect(ids.filter((id) => !/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/.test(id))).toEqual([]);
  });

  it.each([
    ["escaped emphasis", "\\*not emphasis\\*", "\\*not emphasis\\*!"],
    ["an escaped list number", "1\\. not a list", "1\\. not a list!"],
    ["a heading marker after a soft break", "foo\n\\# bar", "foo\n\\# bar!"],
    ["a word with snake_case and a link-like text", "snake_case \\[x\\]", "snake_case \\[x\\]!"],
    ["wiki links and an embed", "see [[My_Note|the note]] and ![[a_b.png]] [x]", "see [[My_Note|the note]] and ![[a_b.png]] [x]!"],
  ])("an edited paragraph holding %s reads back as the same text", async (_name, md, want) => {
    const { editor, write } = await open(`${md}\n`);
    editor.updateBlock(editor.document[0], {
      content: [...(editor.document[0].content as never[]), { type: "text", text: "!", styles: {} }],
    } as never);
    expect(write()).toBe(`${want}\n`);
  });
});
