// The nodes built for a note's blocks must be the very nodes the library builds for them, and a
// document replaced with them the document the library's own replacement gives.
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";

import { blockToNode, BlockNoteEditor, nodeToBlock } from "@blocknote/core";
import { describe, expect, it } from "vitest";

import { loadFromMarkdown, NodeBuilder, replaceDocument, type MarkdownParser, type ParsedBlock } from "../../lib/editor/source";
import { editorSchema } from "./schema";

window.matchMedia ??= (q: string) =>
  ({ matches: false, media: q, addEventListener() {}, removeEventListener() {}, addListener() {}, removeListener() {} }) as unknown as MediaQueryList;

const newEditor = () => BlockNoteEditor.create({ schema: editorSchema });
const dir = join(process.cwd(), "e2e", "fixtures", "markdown");
const notes = readdirSync(dir).filter((f) => f.endsWith(".md"));
const read = (name: string) => readFileSync(join(dir, name), "utf8");

const samples: Array<[string, string]> = [
  ["styled runs, links and line breaks", "Hello *em* **strong** `code` ~~del~~ [a *b*](u) x\nnext **b**\nc [`qs`](u)"],
  ["text blocks", "# H\n\n```js\na\n\nb\n```\n\n> q\n> r\n\n---\n\n- a\n  - [x] b\n  1. c\n3. d\n\n- a\n  b"],
  ["blocks the library builds", "| a |\n|---|\n| 1 |\n\n![i](p.png)\n\n<div>raw</div>\n\n> [!NOTE]\n> callout\n\n[r]: /x"],
];

async function blocksOf(body: string): Promise<ParsedBlock[]> {
  return (await loadFromMarkdown(newEditor() as unknown as MarkdownParser, body)).blocks;
}

describe("building a note's nodes", () => {
  it.each([...samples, ...notes.map((n): [string, string] => [n, read(n)])])("builds the library's nodes: %s", async (_name, body) => {
    const editor = newEditor();
    const builder = new NodeBuilder(editor.pmSchema);
    const wrong: string[] = [];
    for (const block of await blocksOf(body)) {
      const mine = builder.block(block);
      const theirs = blockToNode(block as never, editor.pmSchema);
      mine.check();
      if (!mine.eq(theirs)) wrong.push(`${JSON.stringify(mine.toJSON())}\n  library: ${JSON.stringify(theirs.toJSON())}`);
    }
    expect(wrong).toEqual([]);
  });

  it.each([...samples, ...notes.map((n): [string, string] => [n, read(n)])])(
    "reads back as the very blocks it was built for: %s",
    async (_name, body) => {
      // The built nodes stand for their blocks in the library's cache, so the library must read them back so.
      const editor = newEditor();
      const builder = new NodeBuilder(editor.pmSchema);
      const wrong: string[] = [];
      for (const block of await blocksOf(body)) {
        const back = JSON.stringify(nodeToBlock(builder.block(block), editor.pmSchema));
        if (back !== JSON.stringify(block)) wrong.push(`${JSON.stringify(block)}\n  read back: ${back}`);
      }
      expect(wrong).toEqual([]);
    },
  );

  it("replaces a document as the library's replacement does", async () => {
    const blocks = await blocksOf(read("axios-readme.md"));
    const ours = newEditor();
    const theirs = newEditor();
    replaceDocument(ours, blocks);
    theirs.replaceBlocks(theirs.document, blocks as never);
    // Two editors, two schemas: their documents compare as JSON.
    expect(ours.prosemirrorState.doc.toJSON()).toEqual(theirs.prosemirrorState.doc.toJSON());
  });
});
