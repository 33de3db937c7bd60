// The link extensions over the editor's real schema: what each draws for a note, and that the
// block-by-block updates after edits and selection moves draw exactly what a fresh drawing of the
// same document would.
import { BlockNoteEditor } from "@blocknote/core";
import { EditorState, TextSelection, type Transaction } from "@tiptap/pm/state";
import type { Decoration, DecorationSet } from "@tiptap/pm/view";
import { describe, expect, it, vi } from "vitest";

import { translator } from "@/lib/i18n";

import { mermaidWidgetKey } from "../../lib/editor/embeds";

import { openedEditors } from "./openedEditors";
import { editorSchema } from "./schema";
import { createLinkContext, linkExtensions } from "./extensions";
import { audioEmbedKey } from "./extensions/audioEmbed";
import { LONG_NOTE } from "./extensions/blockPlugin";
import { imageEmbedKey } from "./extensions/imageEmbed";
import { linkPreviewKey } from "./extensions/linkPreview";
import { mermaidEmbedKey } from "./extensions/mermaidEmbed";
import { wikilinkKey } from "./extensions/wikilink";
import type { EditorProps } from "./types";

window.matchMedia ??= (q: string) =>
  ({ matches: false, media: q, addEventListener() {}, removeEventListener() {}, addListener() {}, removeListener() {} }) as unknown as MediaQueryList;

const KEYS = Object.entries({
  orvWikilink: wikilinkKey,
  orvImageEmbed: imageEmbedKey,
  orvMermaidEmbed: mermaidEmbedKey,
  orvAudioEmbed: audioEmbedKey,
  orvLinkPreview: linkPreviewKey,
});

const opened = openedEditors();

/** An editor over `markdown`, its blocks placed after it is shown, or before (as a note opens). */
async function open(markdown: string, placedFirst = false) {
  const ctx = createLinkContext({ current: { meta: {}, onSave() {} } as unknown as EditorProps }, translator("en"));
  const editor = BlockNoteEditor.create({ schema: editorSchema, extensions: linkExtensions(ctx) });
  const blocks = await editor.tryParseMarkdownToBlocks(markdown);
  if (placedFirst) editor.replaceBlocks(editor.document, blocks as never);
  const host = document.createElement("div");
  document.body.append(host);
  editor.mount(host);
  opened.push(editor as never);
  if (!placedFirst) editor.replaceBlocks(editor.document, blocks as never);
  const tiptap = editor._tiptapEditor;
  return {
    state: () => tiptap.state,
    dispatch: (f: (tr: Transaction) => Transaction) => tiptap.view.dispatch(f(tiptap.state.tr)),
    /** The position just after the first occurrence of `text`. */
    after(text: string): number {
      let at = -1;
      tiptap.state.doc.descendants((node, pos) => {
        if (at < 0 && node.isText && node.text!.includes(text)) at = pos + node.text!.indexOf(text) + text.length;
      });
      if (at < 0) throw new Error(`no ${text}`);
      return at;
    },
  };
}

function describeSet(state: EditorState, set: DecorationSet | undefined): string[] {
  return (set?.find() ?? [])
    .map((d: Decoration) => {
      const spec = d.spec as { key?: string };
      const attrs = (d as unknown as { type: { attrs?: { class?: string } } }).type.attrs;
      const what = spec.key ?? attrs?.class ?? "";
      return `${d.from}-${d.to} ${what} ${d.from === d.to ? "" : JSON.stringify(state.doc.textBetween(d.from, d.to, undefined, "\n"))}`;
    })
    .sort();
}

function drawn(state: EditorState): Record<string, string[]> {
  return Object.fromEntries(KEYS.map(([name, k]) => [name, describeSet(state, (k.getState(state) as { set: DecorationSet }).set)]));
}

/** What a fresh drawing of the same document and selection gives. */
function redrawn(state: EditorState): Record<string, string[]> {
  return drawn(EditorState.create({ doc: state.doc, selection: state.selection, plugins: state.plugins }));
}

const NOTE = [
  "See [[Old|the note]] and [[Plain]] and [[a|]] and ![[pic.png]] twice ![[pic.png]] not ![[doc.pdf]]",
  "",
  "https://example.com/page",
  "",
  "https://example.com/page",
  "",
  "Design in [a frame](https://www.figma.com/file/AbC123/Flow) here",
  "",
  "Listen to [the call](rec/call.m4a) and [again](rec/call.m4a)",
  "",
  "```mermaid",
  "graph TD; A-->B",
  "```",
  "",
  "```mermaid",
  "graph TD; A-->B",
  "```",
  "",
  "End",
].join("\n");

describe("the link extensions", () => {
  it("draw links, embeds, one card per address, one player per file and diagram widgets keyed by their source", async () => {
    const ed = await open(NOTE);
    ed.dispatch((tr) => tr.setSelection(TextSelection.create(tr.doc, ed.after("End"))));
    const d = drawn(ed.state());
    expect(d.orvWikilink.map((s) => s.replace(/^\d+-\d+ /, ""))).toEqual(
      expect.arrayContaining([
        'orv-wikilink__mark "[["',
        'orv-wikilink__mark "[[Old|"',
        'orv-wikilink "the note"',
        'orv-wikilink "Plain"',
        'orv-wikilink "[[a|]]"',
      ]),
    );
    expect(d.orvWikilink).toHaveLength(7);
    // an embed is never a link; two embeds of one picture are two widgets; a PDF is not embedded
    expect(d.orvImageEmbed.filter((s) => s.includes("img:")).map((s) => s.split(" ")[1])).toEqual(["img:pic.png:0", "img:pic.png:1"]);
    expect(d.orvImageEmbed.filter((s) => s.includes("orv-img-embed__src"))).toHaveLength(2);
    expect(d.orvLinkPreview.map((s) => s.split(" ").slice(1).join(" ").trim())).toEqual(
      ['orv-figmalink "a frame"', "lp:https://example.com/page"].sort(),
    );
    expect(d.orvAudioEmbed.map((s) => s.split(" ")[1])).toEqual(["audio:rec/call.m4a"]);
    expect(d.orvMermaidEmbed.map((s) => s.split(" ")[1]).sort()).toEqual(
      [
        mermaidWidgetKey("graph TD; A-->B", 0),
        mermaidWidgetKey("graph TD; A-->B", 1),
        "orv-mermaid-embed__source--hidden",
        "orv-mermaid-embed__source--hidden",
      ].sort(),
    );
  });

  // many blocks, each address and embed repeated across the parts of the first drawing
  const LONG = `${Array(24).fill(NOTE).join("\n\n")}\n\n${"A long paragraph. ".repeat(1500)}`;

  it("draw a long note just after it is first shown, a part at a time, as they draw it block by block", async () => {
    const shown = await open(LONG, true);
    expect(shown.state().doc.content.size).toBeGreaterThan(LONG_NOTE);
    const all = () => Object.values(drawn(shown.state())).flat();
    expect(all()).toEqual([]);
    const whole = drawn((await open(LONG)).state());
    // The parts are drawn on idle frames: on a busy machine that takes seconds, not the default second.
    await vi.waitFor(() => expect(drawn(shown.state())).toEqual(whole), { timeout: 25_000, interval: 50 });
  }, 30_000);

  it.each<[string, (ed: Awaited<ReturnType<typeof open>>) => void]>([
    ["typing in a part already drawn", (ed) => ed.dispatch((tr) => tr.insertText("x", ed.after("![[pic")))],
    ["moving the cursor into a link", (ed) => ed.dispatch((tr) => tr.setSelection(TextSelection.create(tr.doc, ed.after("[[Pl"))))],
  ])("after %s while a long note is drawn a part at a time, draw what a fresh drawing draws", async (_name, edit) => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "requestAnimationFrame", "cancelAnimationFrame"] });
    try {
      const shown = await open(LONG, true);
      const partial = () => (wikilinkKey.getState(shown.state()) as { partial?: unknown } | undefined)?.partial;
      for (let i = 0; i < 10 && !partial(); i++) vi.advanceTimersToNextTimer();
      expect(partial()).toBeDefined();
      const reference = await open(LONG);
      edit(shown);
      edit(reference);
      vi.runAllTimers();
      expect(partial()).toBeUndefined();
      expect(drawn(shown.state())).toEqual(drawn(reference.state()));
    } finally {
      vi.useRealTimers();
    }
  }, 30_000);

  it("show a link raw while the selection touches it, an embed while the cursor is inside it, a diagram's code while the selection is in it", async () => {
    const ed = await open(NOTE);
    const at = (pos: number) => ed.dispatch((tr) => tr.setSelection(TextSelection.create(tr.doc, pos)));
    at(ed.after("[[Pla"));
    expect(drawn(ed.state()).orvWikilink.filter((s) => s.includes("--raw"))).toEqual([expect.stringContaining('"[[Plain]]"')]);
    at(ed.after("![[pic"));
    expect(drawn(ed.state()).orvImageEmbed.filter((s) => s.includes("img:"))).toHaveLength(1);
    at(ed.after("A-->"));
    expect(drawn(ed.state()).orvMermaidEmbed.filter((s) => s.includes("mermaid:"))).toHaveLength(1);
    at(ed.after("End"));
    expect(drawn(ed.state()).orvWikilink.filter((s) => s.includes("--raw"))).toEqual([]);
  });

  it.each<[string, (ed: Awaited<ReturnType<typeof open>>) => void]>([
    ["typing inside a link", (ed) => ed.dispatch((tr) => tr.insertText("d", ed.after("[[Ol")))],
    ["typing after a link", (ed) => ed.dispatch((tr) => tr.insertText(" more", ed.after("twice ![[pic.png]]")))],
    ["renaming the first of two embeds", (ed) => ed.dispatch((tr) => tr.insertText("x", ed.after("![[pic")))],
    ["breaking the first bare address", (ed) => ed.dispatch((tr) => tr.insertText(" ", ed.after("https://example.com/p")))],
    [
      "a new block with the same address",
      (ed) => ed.dispatch((tr) => tr.insertText("\n", ed.after("End")).insertText("https://example.com/page", ed.after("End"))),
    ],
    ["editing a diagram", (ed) => ed.dispatch((tr) => tr.insertText(";", ed.after("A-->B")))],
    ["deleting a link's brackets", (ed) => ed.dispatch((tr) => tr.delete(ed.after("Plain"), ed.after("Plain]]")))],
    ["splitting a block", (ed) => ed.dispatch((tr) => tr.split(ed.after("See [[Old|the note]]"), 2))],
    [
      "moving the cursor out of a link",
      (ed) => {
        ed.dispatch((tr) => tr.setSelection(TextSelection.create(tr.doc, ed.after("[[Pl"))));
        ed.dispatch((tr) => tr.setSelection(TextSelection.create(tr.doc, ed.after("End"))));
      },
    ],
    ["selecting across blocks", (ed) => ed.dispatch((tr) => tr.setSelection(TextSelection.create(tr.doc, ed.after("[[Pl"), ed.after("A-->"))))],
  ])("after %s, draw what a fresh drawing draws", async (_name, edit) => {
    const ed = await open(NOTE);
    ed.dispatch((tr) => tr.setSelection(TextSelection.create(tr.doc, ed.after("End"))));
    edit(ed);
    expect(drawn(ed.state())).toEqual(redrawn(ed.state()));
    // and once the cursor has moved on
    ed.dispatch((tr) => tr.setSelection(TextSelection.create(tr.doc, 3)));
    expect(drawn(ed.state())).toEqual(redrawn(ed.state()));
  });
});
