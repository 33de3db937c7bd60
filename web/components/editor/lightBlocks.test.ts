// A long note opens with its blocks far out of view drawn light (their text, not editable), and
// each is drawn exactly as the other blocks once it is drawn fully: in idle time, when it changes,
// when the caret goes into it.
import { BlockNoteEditor, type PartialBlock } from "@blocknote/core";
import { describe, expect, it, vi } from "vitest";

import { drawFully, LIGHT_MIN_BLOCKS, lightBlocksExtension, lightBlocksOf, markLightBlocks } from "../../lib/editor/lazyBlocks";
import { guessedHeight, installFastNodeViews } from "../../lib/editor/nodeViews";
import { openedEditors } from "./openedEditors";
import { editorSchema } from "./schema";

window.matchMedia ??= (q: string) =>
  ({ matches: false, media: q, addEventListener() {}, removeEventListener() {}, addListener() {}, removeListener() {} }) as unknown as MediaQueryList;

const opened = openedEditors();

type Blocks = PartialBlock<typeof editorSchema.blockSchema, typeof editorSchema.inlineContentSchema, typeof editorSchema.styleSchema>[];

const text = (t: string) => [{ type: "text" as const, text: t, styles: {} }];

/** `n` runs of a few kinds of blocks, the ids numbered. */
function longNote(n: number): Blocks {
  const out: Blocks = [];
  for (let i = 0; i < n; i++) {
    out.push(
      {
        id: `p${i}`,
        type: "paragraph",
        content: [
          { type: "text", text: `para ${i} `, styles: {} },
          { type: "text", text: "bold", styles: { bold: true } },
        ],
      },
      { id: `h${i}`, type: "heading", props: { level: 2 }, content: text(`heading ${i}`) },
      {
        id: `l${i}`,
        type: "bulletListItem",
        content: text(`item ${i}`),
        children: [{ id: `n${i}`, type: "bulletListItem", content: text(`nested ${i}`) }],
      },
      { id: `c${i}`, type: "codeBlock", content: text(`code ${i}\nline two`) },
      { id: `r${i}`, type: "raw", props: { source: `<div>raw ${i}</div>` } } as never,
    );
  }
  return out;
}

const blockCount = (n: number) => n * 5;
const RUNS = Math.ceil(LIGHT_MIN_BLOCKS / 5) + 4;

function open(blocks: Blocks, light: boolean) {
  const editor = BlockNoteEditor.create({ schema: editorSchema, initialContent: blocks as never, extensions: [lightBlocksExtension()] });
  installFastNodeViews(editor as never);
  const marked = light ? markLightBlocks(editor.prosemirrorState.doc as never, 900, guessedHeight as never) : 0;
  const host = document.createElement("div");
  document.body.append(host);
  editor.mount(host);
  opened.push(editor as never);
  const view = editor.prosemirrorView!;
  const html = () => host.innerHTML.replace(/ style="contain-intrinsic-size: auto [\d.]+em;"/g, "");
  return { editor, view, host, marked, html };
}

describe("light blocks", () => {
  it("draw a long note's far blocks as their text, and each exactly as the others once drawn fully", () => {
    const full = open(longNote(RUNS), false);
    const light = open(longNote(RUNS), true);
    expect(light.marked).toBeGreaterThan(0);
    expect(light.marked).toBeLessThan(blockCount(RUNS));
    const lightDoms = lightBlocksOf(light.view);
    expect(lightDoms).toHaveLength(light.marked);
    const last = lightDoms[lightDoms.length - 1];
    // the text of the block and of its nested blocks, a raw block's source; not editable
    expect(last.getAttribute("contenteditable")).toBe("false");
    expect(last.getAttribute("data-id")).toBe(`r${RUNS - 1}`);
    expect(last.textContent).toBe(`<div>raw ${RUNS - 1}</div>`);
    const list = lightDoms.find((d) => d.getAttribute("data-id") === `l${RUNS - 1}`)!;
    expect(list.textContent).toBe(`item ${RUNS - 1}\nnested ${RUNS - 1}`);
    expect(light.html()).not.toBe(full.html());
    // the document is the note's whole; only the view is light
    expect(light.editor.document).toEqual(full.editor.document);

    expect(drawFully(light.view, lightDoms)).toBe(light.marked);
    expect(lightBlocksOf(light.view)).toHaveLength(0);
    expect(light.html()).toBe(full.html());
  });

  it("leave a note of fewer blocks drawn fully", () => {
    const short = open(longNote(Math.floor((LIGHT_MIN_BLOCKS - 1) / 5)), true);
    expect(short.marked).toBe(0);
    expect(lightBlocksOf(short.view)).toHaveLength(0);
  });

  it("draw a block fully when it changes and when the caret goes into it", async () => {
    const full = open(longNote(RUNS), false);
    const light = open(longNote(RUNS), true);
    const isLightDom = (id: string) => lightBlocksOf(light.view).some((d) => d.getAttribute("data-id") === id);
    const far = RUNS - 2;
    expect(isLightDom(`p${far}`)).toBe(true);
    expect(isLightDom(`h${far}`)).toBe(true);
    for (const e of [light.editor, full.editor]) e.updateBlock(`p${far}`, { content: text("changed") });
    expect(isLightDom(`p${far}`)).toBe(false);
    expect(light.host.querySelector(`[data-id="p${far}"] .bn-inline-content`)?.textContent).toBe("changed");

    light.editor.setTextCursorPosition(`h${far}`, "end");
    await Promise.resolve();
    expect(isLightDom(`h${far}`)).toBe(false);
    expect(light.editor.getTextCursorPosition().block.id).toBe(`h${far}`);
    light.editor.insertInlineContent("!");
    full.editor.setTextCursorPosition(`h${far}`, "end");
    full.editor.insertInlineContent("!");
    expect(light.editor.document).toEqual(full.editor.document);
    expect(light.host.querySelector(`[data-id="h${far}"] h2`)?.textContent).toBe(`heading ${far}!`);
  });

  it("are all drawn fully once the page is idle", async () => {
    const full = open(longNote(RUNS), false);
    const light = open(longNote(RUNS), true);
    expect(lightBlocksOf(light.view).length).toBeGreaterThan(0);
    await vi.waitFor(() => expect(lightBlocksOf(light.view)).toHaveLength(0), { timeout: 5000 });
    expect(light.html()).toBe(full.html());
  });
});
