// A block edited in the editor is written back as the user wrote it: the construct's own source
// with the typed change, through the editor's real schema and parser. Each case is a small note,
// one edit as typing makes it, and the exact file that must come of it.
import { BlockNoteEditor } from "@blocknote/core";
import { describe, expect, it } from "vitest";

import {
  exportedBlock,
  loadFromMarkdown,
  type BlockExporter,
  type DocNode,
  type ExportableBlock,
  type MarkdownParser,
} from "../../lib/editor/source";

import { EXPORTED_EDITS, STYLED_EDITS, TYPED_EDITS, type Edit } from "../../e2e/source-edits";

import { editorSchema } from "./Editor";

window.matchMedia ??= (q: string) =>
  ({ matches: false, media: q, addEventListener() {}, removeEventListener() {}, addListener() {}, removeListener() {} }) as unknown as MediaQueryList;

type Ed = BlockNoteEditor<typeof editorSchema.blockSchema, typeof editorSchema.inlineContentSchema, typeof editorSchema.styleSchema>;
type Pm = Ed["prosemirrorState"]["doc"];

async function open(markdown: string) {
  const editor = BlockNoteEditor.create({ schema: editorSchema }) as unknown as Ed;
  const { blocks, source } = await loadFromMarkdown(editor as unknown as MarkdownParser, markdown);
  editor.replaceBlocks(editor.document, blocks as never);
  source.attach(editor.prosemirrorState.doc as unknown as DocNode);
  const write = () =>
    source.write(editor.prosemirrorState.doc as unknown as DocNode, (id, _type, spacing) =>
      exportedBlock(editor as unknown as BlockExporter<ExportableBlock>, id, spacing),
    );
  return { editor, write };
}

/** The document place right after the `nth` occurrence of `needle` in a text node. */
function after(doc: Pm, needle: string): number {
  let at = -1;
  doc.descendants((node, pos) => {
    if (at >= 0) return false;
    if (node.isText && node.text!.includes(needle)) at = pos + node.text!.indexOf(needle) + needle.length;
  });
  if (at < 0) throw new Error(`no text holds ${needle}`);
  return at;
}

/** Types `text` right after `needle`, as a key press inserts it (with the styles of the place). */
const type = (needle: string, text: string) => (editor: Ed) =>
  editor.transact((tr) => {
    tr.insertText(text, after(tr.doc as Pm, needle));
  });

/** Deletes the `count` characters before the end of `needle`. */
const backspace = (needle: string, count: number) => (editor: Ed) =>
  editor.transact((tr) => {
    const end = after(tr.doc as Pm, needle);
    tr.delete(end - count, end);
  });

/** Sets bold on `needle` (or takes it off), as Ctrl+B on it does; then types `text` right after it, in bold. */
const embolden =
  (needle: string, text = "") =>
  (editor: Ed) =>
    editor.transact((tr) => {
      const end = after(tr.doc as Pm, needle);
      const bold = editor.pmSchema.marks.bold;
      if (tr.doc.rangeHasMark(end - needle.length, end, bold)) tr.removeMark(end - needle.length, end, bold);
      else tr.addMark(end - needle.length, end, bold.create());
      if (text) tr.insert(end, editor.pmSchema.text(text, [bold.create()]));
    });

/** Ticks (or clears) the box of the check-list item holding `needle`. */
const tick = (needle: string) => (editor: Ed) => {
  const block = editor.document.find((b) => JSON.stringify(b.content ?? "").includes(needle))!;
  editor.updateBlock(block, { props: { checked: !(block.props as { checked: boolean }).checked } } as never);
};

const apply = (edit: Edit): ((e: Ed) => void) =>
  "bold" in edit
    ? embolden(edit.bold, edit.type)
    : "tick" in edit
      ? tick(edit.tick)
      : "backspace" in edit
        ? backspace(edit.after, edit.backspace)
        : type(edit.after, edit.type);

describe("an edited block is written as the user wrote it", () => {
  it.each(TYPED_EDITS)("%s", async (_name, markdown, edit, written) => {
    const { editor, write } = await open(markdown);
    apply(edit)(editor);
    expect(write()).toBe(written);
  });

  it.each(STYLED_EDITS)("%s, a word's style changed", async (_name, markdown, edit, written) => {
    const { editor, write } = await open(markdown);
    apply(edit)(editor);
    expect(write()).toBe(written);
  });

  it.each(EXPORTED_EDITS)("%s, exported", async (_name, markdown, edit, written) => {
    const { editor, write } = await open(markdown);
    apply(edit)(editor);
    expect(write()).toBe(written);
  });

  const holding = (editor: Ed, needle: string) => editor.document.find((b) => JSON.stringify(b.content ?? "").includes(needle))!;
  it.each<[string, string, (e: Ed) => void, string]>([
    [
      "a paragraph inserted before an indented list",
      "Para\n\n  - a\n  - b\n",
      (e) => e.insertBlocks([{ type: "paragraph", content: "New" }] as never, holding(e, "Para"), "after"),
      "Para\n\nNew\n\n  - a\n  - b\n",
    ],
    ["the paragraph before an indented list deleted", "Para\n\n  - a\n  - b\n", (e) => e.removeBlocks([holding(e, "Para")]), "  - a\n  - b\n"],
    [
      "a new item of a list whose marker is not the note's first",
      "- a\n\n* b\n* c\n",
      (e) => e.insertBlocks([{ type: "bulletListItem", content: "d" }] as never, holding(e, '"c"'), "after"),
      "- a\n\n* b\n* c\n* d\n",
    ],
    [
      "a new item of an ordered list whose delimiter is not the note's first",
      "1. a\n\n1) b\n2) c\n",
      (e) => e.insertBlocks([{ type: "numberedListItem", content: "d" }] as never, holding(e, '"c"'), "after"),
      "1. a\n\n1) b\n2) c\n3) d\n",
    ],
    [
      "a new nested item after a wrapped one",
      "- top\n  - nested text\n    wraps here\n",
      (e) => e.insertBlocks([{ type: "bulletListItem", content: "new" }] as never, holding(e, "top").children[0], "after"),
      "- top\n  - nested text\n    wraps here\n  - new\n",
    ],
    [
      "a new paragraph in an item after its wrapped line",
      "- one\n  two\n\nAfter\n",
      (e) => e.insertBlocks([{ type: "paragraph", content: "three" }] as never, holding(e, "one").children[0], "after"),
      "- one\n  two\n\n  three\n\nAfter\n",
    ],
  ])("%s", async (_name, markdown, edit, written) => {
    const { editor, write } = await open(markdown);
    edit(editor);
    expect(write()).toBe(written);
  });
});
