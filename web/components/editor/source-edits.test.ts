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

/** Makes `needle` bold, as Ctrl+B on it does: a change the construct's source cannot take as typed text. */
const embolden = (needle: string) => (editor: Ed) =>
  editor.transact((tr) => {
    const end = after(tr.doc as Pm, needle);
    tr.addMark(end - needle.length, end, editor.pmSchema.marks.bold.create());
  });

/** Ticks (or clears) the box of the check-list item holding `needle`. */
const tick = (needle: string) => (editor: Ed) => {
  const block = editor.document.find((b) => JSON.stringify(b.content ?? "").includes(needle))!;
  editor.updateBlock(block, { props: { checked: !(block.props as { checked: boolean }).checked } } as never);
};

describe("an edited block is written as the user wrote it", () => {
  it.each<[string, string, (e: Ed) => void, string]>([
    [
      "a wrapped list item",
      "- A list item whose text\n  continues on an indented line.\n",
      type("text", "x"),
      "- A list item whose textx\n  continues on an indented line.\n",
    ],
    ["a wrapped item, typed on its later line", "- one\n  two\n- three\n", type("two", "x"), "- one\n  twox\n- three\n"],
    ["a lazy continuation line", "- item text\ncontinues lazily.\n", type("text", "x"), "- item textx\ncontinues lazily.\n"],
    ["an item's second paragraph", "- first\n\n  second para\n", type("first", "x"), "- firstx\n\n  second para\n"],
    ["a fence inside an item", "- item\n\n  ```js\n  code\n  ```\n", type("item", "x"), "- itemx\n\n  ```js\n  code\n  ```\n"],
    ["a quote inside an item", "- item\n\n  > quoted\n", type("item", "x"), "- itemx\n\n  > quoted\n"],
    ["a nested item's wrapped lines", "- top\n  - nested text\n    wraps here\n", type("top", "x"), "- topx\n  - nested text\n    wraps here\n"],
    [
      "a ticked task with nested items and a reference link",
      "- [ ] task\n  * child one\n  * child [ref]\n\n[ref]: https://e.org\n",
      tick("task"),
      "- [x] task\n  * child one\n  * child [ref]\n\n[ref]: https://e.org\n",
    ],
    ["a link whose text is code", "See [`foo()`](https://e.org/f) here.\n", type("here", "x"), "See [`foo()`](https://e.org/f) herex.\n"],
    ["bold inside a link's text", "A [link **bold** text](https://e.org) end\n", type("end", "x"), "A [link **bold** text](https://e.org) endx\n"],
    ["a link's title", 'A [link](https://e.org "Title") end\n', type("end", "x"), 'A [link](https://e.org "Title") endx\n'],
    ["an address with escapes and a blank", "A [a](<a b.md>) and [b](a\\)b) end\n", type("end", "x"), "A [a](<a b.md>) and [b](a\\)b) endx\n"],
    ["an escaped mark before a link", "Wow\\![link](https://e.org) end\n", type("end", "x"), "Wow\\![link](https://e.org) endx\n"],
    ["a picture among text", "Text ![pic](p.png) more\n", type("more", "x"), "Text ![pic](p.png) morex\n"],
    [
      "a badge",
      "[![status](https://e.org/b.svg)](https://e.org) Badge text\n",
      type("text", "x"),
      "[![status](https://e.org/b.svg)](https://e.org) Badge textx\n",
    ],
    ["emphasis around code", "An *`val1`* value\n", type("value", "x"), "An *`val1`* valuex\n"],
    ["italic inside bold", "**bold with *italic* inside** end\n", type("end", "x"), "**bold with *italic* inside** endx\n"],
    ["soft breaks beside a hard break elsewhere", "one\ntwo\n\nhard  \nbreak\n", type("two", "x"), "one\ntwox\n\nhard  \nbreak\n"],
    ["a table cell", "| a | b |\n|:--|--:|\n| 1   | 2 |\n| 3 | 4 |\n", type("3", "x"), "| a | b |\n|:--|--:|\n| 1   | 2 |\n| 3x | 4 |\n"],
    ["a list starting at 0", "0. zero\n1. one\n", type("zero", "x"), "0. zerox\n1. one\n"],
    ["an item of a second list with its own marker", "- a\n\n* b\n* c\n", type("c", "x"), "- a\n\n* b\n* cx\n"],
    ["an ordered item with its own delimiter", "1. a\n\n1) b\n2) c\n", type("c", "x"), "1. a\n\n1) b\n2) cx\n"],
    ["a loose item with a nested list", "- a\n\n  - b\n\n- c\n", type("a", "x"), "- ax\n\n  - b\n\n- c\n"],
    ["an indented code block", "Para\n\n    code line\n", type("code line", "x"), "Para\n\n    code linex\n"],
    ["a fence without a language", "```\ncode\n```\n", type("code", "x"), "```\ncodex\n```\n"],
    ["a quote with a heading and a nested level", "> # Head\n> text\n>> nested\n", type("text", "x"), "> # Head\n> textx\n>> nested\n"],
    ["a two-line setext heading", "Two line\nheading\n=======\n", type("Two line", "x"), "Two linex\nheading\n=======\n"],
    ["a deletion inside a link's text", "A [linked](https://e.org) word\n", backspace("linked", 2), "A [link](https://e.org) word\n"],
    ["a typed mark that would make emphasis", "Plain *text\n", type("text", "*"), "Plain *text\\*\n"],
    ["CRLF line ends", "- one\r\n  two\r\n", type("two", "x"), "- one\r\n  twox\r\n"],
  ])("%s", async (_name, markdown, edit, written) => {
    const { editor, write } = await open(markdown);
    edit(editor);
    expect(write()).toBe(written);
  });

  // A change of style is exported: the item still holds what it held, spaced as it was.
  it.each<[string, string, (e: Ed) => void, string]>([
    ["a loose item with a nested list", "- a\n\n  - b\n\n- c\n", embolden("a"), "- **a**\n\n  - b\n\n- c\n"],
    ["a loose item alone", "- a\n\n  - b\n", embolden("a"), "- **a**\n\n  - b\n"],
    ["a list starting at 0", "0. zero\n1. one\n", embolden("zero"), "0. **zero**\n1. one\n"],
    ["an item's second paragraph", "- a\n\n  b para\n\n- c\n", embolden("a"), "- **a**\n\n  b para\n\n- c\n"],
    ["an ordered item's second paragraph", "1. a\n\n   para\n", embolden("a"), "1. **a**\n\n   para\n"],
    ["a bare fence inside an item", "- item\n\n  ```\n  code\n  ```\n", embolden("item"), "- **item**\n\n  ```\n  code\n  ```\n"],
    ["a quote inside an item", "- item\n\n  > quoted\n", embolden("item"), "- **item**\n\n  > quoted\n"],
    [
      "a wrapped item",
      "- A list item whose text\n  continues on an indented line.\n",
      embolden("text"),
      "- A list item whose **text**\n  continues on an indented line.\n",
    ],
    ["a lazy continuation line", "- item text\ncontinues lazily.\n", embolden("text"), "- item **text**\ncontinues lazily.\n"],
    ["a nested item's wrapped lines", "1. a\n   - b\n     wrapped\n2. c\n", embolden("a"), "1. **a**\n   - b\n     wrapped\n2. c\n"],
    ["a loose nested list in a tight one", "- a\n  - b\n\n  - c\n- d\n", embolden("a"), "- **a**\n  - b\n\n  - c\n- d\n"],
    ["a nested ordered list", "- a\n  1. b\n  2. c\n", embolden("a"), "- **a**\n  1. b\n  2. c\n"],
    ["soft breaks beside a hard break elsewhere", "one\ntwo\n\nhard  \nbreak\n", embolden("two"), "one\n**two**\n\nhard  \nbreak\n"],
    ["CRLF line ends", "- one\r\n  two\r\n", embolden("one"), "- **one**\r\n  two\r\n"],
  ])("%s", async (_name, markdown, edit, written) => {
    const { editor, write } = await open(markdown);
    edit(editor);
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
