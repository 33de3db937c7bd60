// The quick block views draw exactly the DOM the library's own views draw, as a note opens and
// after its blocks change.
import { BlockNoteEditor, type PartialBlock } from "@blocknote/core";
import { describe, expect, it } from "vitest";

import { installFastNodeViews } from "../../lib/editor/nodeViews";
import { openedEditors } from "./openedEditors";
import { editorSchema } from "./schema";

window.matchMedia ??= (q: string) =>
  ({ matches: false, media: q, addEventListener() {}, removeEventListener() {}, addListener() {}, removeListener() {} }) as unknown as MediaQueryList;

const opened = openedEditors();

type Blocks = PartialBlock<typeof editorSchema.blockSchema, typeof editorSchema.inlineContentSchema, typeof editorSchema.styleSchema>[];

const text = (t: string) => [{ type: "text" as const, text: t, styles: {} }];

const NOTE: Blocks = [
  { id: "a", type: "paragraph", content: text("plain") },
  {
    id: "m",
    type: "paragraph",
    content: [
      { type: "text", text: "bold", styles: { bold: true } },
      { type: "link", href: "https://example.com/", content: [{ type: "text", text: "a link", styles: { italic: true } }] },
      { type: "text", text: "code", styles: { code: true } },
      { type: "text", text: "bold again", styles: { bold: true } },
      { type: "text", text: "red", styles: { textColor: "red" } },
    ],
  },
  { id: "b", type: "paragraph", props: { textAlignment: "center", textColor: "red", backgroundColor: "blue" }, content: text("coloured") },
  { id: "c", type: "paragraph" },
  { id: "d", type: "bulletListItem", content: text("item"), children: [{ id: "e", type: "bulletListItem", content: text("nested") }] },
  { id: "f", type: "numberedListItem", props: { start: 4 }, content: text("four") },
  { id: "g", type: "numberedListItem", content: text("five") },
  { id: "h", type: "quote", content: text("quoted") },
  { id: "i", type: "heading", props: { level: 2 }, content: text("heading") },
  { id: "i1", type: "heading", content: text("first level") },
  { id: "i3", type: "heading", props: { level: 3, textAlignment: "right" }, content: [{ type: "text", text: "styled", styles: { italic: true } }] },
  {
    id: "i6",
    type: "heading",
    props: { level: 6, isToggleable: true },
    content: text("folds"),
    children: [{ id: "i7", type: "paragraph", content: text("folded") }],
  },
  { id: "j", type: "codeBlock", props: { language: "ts" }, content: text("let x = 1;") },
  { id: "j2", type: "codeBlock", content: text("line one\n  line two\n\nline four") },
  { id: "k", type: "checkListItem", props: { checked: true }, content: text("done") },
];

function open(fast: boolean) {
  const editor = BlockNoteEditor.create({ schema: editorSchema, initialContent: NOTE as never });
  if (fast) installFastNodeViews(editor as never);
  const host = document.createElement("div");
  document.body.append(host);
  editor.mount(host);
  opened.push(editor as never);
  // The wrappers' height guesses are the quick views' own.
  return { editor, html: () => host.innerHTML.replace(/ style="contain-intrinsic-size: auto [\d.]+em;"/g, "") };
}

describe("quick block views", () => {
  it("draw a note's blocks as the library's views do", () => {
    const library = open(false);
    const quick = open(true);
    expect(quick.html()).toContain('data-text-alignment="center"');
    expect(quick.html()).toMatch(/<strong>bold<\/strong>.*<a [^>]*href="https:\/\/example.com\/".*<strong>bold again<\/strong>/);
    expect(quick.html()).toBe(library.html());
  });

  it.each([
    ["a heading's level changed", (e: BlockNoteEditor<any, any, any>) => e.updateBlock("i", { props: { level: 4 } })],
    ["a heading made to fold", (e: BlockNoteEditor<any, any, any>) => e.updateBlock("i1", { props: { isToggleable: true } })],
    ["a folding heading made plain", (e: BlockNoteEditor<any, any, any>) => e.updateBlock("i6", { props: { isToggleable: false } })],
    ["a code block's language set", (e: BlockNoteEditor<any, any, any>) => e.updateBlock("j2", { props: { language: "python" } })],
    ["a paragraph turned into a code block", (e: BlockNoteEditor<any, any, any>) => e.updateBlock("a", { type: "codeBlock" })],
    ["a prop set on a paragraph", (e: BlockNoteEditor<any, any, any>) => e.updateBlock("a", { props: { textAlignment: "right" } })],
    ["a paragraph turned into a quote", (e: BlockNoteEditor<any, any, any>) => e.updateBlock("a", { type: "quote" })],
    ["a list item's start removed", (e: BlockNoteEditor<any, any, any>) => e.updateBlock("f", { props: { start: undefined } })],
    [
      "a block inserted",
      (e: BlockNoteEditor<any, any, any>) => e.insertBlocks([{ id: "l", type: "numberedListItem", content: "six" }], "g", "after"),
    ],
  ])("draw the same after %s", (_name, change) => {
    const library = open(false);
    const quick = open(true);
    change(library.editor);
    change(quick.editor);
    expect(quick.html()).toBe(library.html());
  });

  it("guess each block's height from its text, lines and nested blocks", () => {
    open(true);
    const guess = (id: string) => {
      const outer = document.querySelector(`.bn-block-outer[data-id="${id}"]`) as HTMLElement;
      return Number(/auto ([\d.]+)em/.exec(outer.style.containIntrinsicSize)?.[1]);
    };
    expect(guess("a")).toBe(1.9);
    expect(guess("j2")).toBeGreaterThan(guess("j") + 4);
    expect(guess("d")).toBe(guess("a") * 2);
  });
});
