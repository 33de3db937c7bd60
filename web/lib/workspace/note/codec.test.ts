import { describe, expect, it } from "vitest";

import { newNoteContent, readNote, serializeNote, type NoteDocument } from "./codec";

const UUID_V4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
const ISO_UTC = /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/;
const BLOCKS = [{ id: "b1", type: "paragraph", content: [{ type: "text", text: "Hello" }] }];
const META = { id: "3f0c1d1e-9a4b-4c8e-8f00-1b2c3d4e5f60", title: "Plan", created: "2026-01-02T03:04:05.006Z", updated: "2026-01-02T03:04:05.006Z" };

function reread(doc: Pick<NoteDocument, "meta" | "markdownBody" | "blocks">, relPath = "Plans/Q3.md"): NoteDocument {
  const { markdown, sidecar } = serializeNote(doc);
  return readNote(relPath, "Q3", markdown, sidecar);
}

describe("new note content", () => {
  it("is seven lines ending with the closing fence and two LFs, with an empty sidecar", () => {
    const { markdown, sidecar, meta } = newNoteContent("Untitled");
    expect(markdown).toBe(`---\nid: ${meta.id}\ntitle: Untitled\ncreated: "${meta.created}"\nupdated: "${meta.created}"\n---\n\n`);
    expect(markdown.split("\n")).toHaveLength(8); // seven lines, the last one empty, then the end
    expect(sidecar).toBe('{"blocks":[],"mdHash":"811c9dc5"}');
    expect(meta.id).toMatch(UUID_V4);
    expect(meta.created).toMatch(ISO_UTC);
    expect(meta.updated).toBe(meta.created);
    expect(newNoteContent("Untitled").meta.id).not.toBe(meta.id);
    expect(readNote("Untitled.md", "Untitled", markdown, sidecar)).toEqual({
      relPath: "Untitled.md",
      name: "Untitled",
      meta,
      markdownBody: "",
      blocks: null,
    });
  });
});

describe("serialize and read a note", () => {
  it("writes the four fields first, then the extra keys in order, lists in block form", () => {
    const { markdown } = serializeNote({
      meta: { ...META, title: "Plan: Q3", extra: { secret: "v1", tags: ["a", "b"], none: [], n: 3, gone: null } },
      markdownBody: "Body",
      blocks: BLOCKS,
    });
    expect(markdown).toBe(
      `---\nid: ${META.id}\ntitle: "Plan: Q3"\ncreated: "${META.created}"\nupdated: "${META.updated}"\n` +
        `secret: v1\ntags:\n  - a\n  - b\nnone: []\nn: 3\n---\n\nBody`,
    );
  });

  it("leaves out missing fields and saves null blocks as an empty list", () => {
    const { markdown, sidecar } = serializeNote({ meta: { title: "T", id: null }, markdownBody: "x", blocks: null });
    expect(markdown).toBe("---\ntitle: T\n---\n\nx");
    expect(sidecar).toBe('{"blocks":[],"mdHash":"fd0c5087"}');
  });

  it.each([
    ["a one-line body", "Hello"],
    ["a body that begins with empty lines", "\n\nHello\n"],
    ["a body with its own fences", "---\nnot: meta\n---\n"],
    ["an empty body", ""],
  ])("reads back %s with its sidecar blocks", (_, markdownBody) => {
    const doc = reread({ meta: { ...META, extra: { tags: ["x"] } }, markdownBody, blocks: BLOCKS });
    expect(doc).toEqual({ relPath: "Plans/Q3.md", name: "Plan", meta: { ...META, extra: { tags: ["x"] } }, markdownBody, blocks: BLOCKS });
  });

  it("keeps titles with colons and double quotes through any number of saves", () => {
    for (const title of ["Plan: Q3", 'Say "hi"', "'quoted'", "two\nlines"]) {
      let doc = reread({ meta: { ...META, title }, markdownBody: "b", blocks: [] });
      for (let i = 0; i < 3; i++) doc = reread(doc);
      expect(doc.meta.title).toBe(title);
      expect(doc.name).toBe(title);
    }
  });

  it.each([
    ["a body edited outside", (s: string) => s, "Hello, edited"],
    ["a sidecar that is not JSON", () => "{blocks", "Hello"],
    ["a sidecar that is JSON null", () => "null", "Hello"],
    ["a sidecar without blocks", () => '{"mdHash":"f55c314b"}', "Hello"],
    ["blocks that are not an array", () => '{"blocks":{},"mdHash":"f55c314b"}', "Hello"],
    ["an empty block list", () => '{"blocks":[],"mdHash":"f55c314b"}', "Hello"],
    ["an empty sidecar", () => "", "Hello"],
  ])("ignores the sidecar for %s", (_, sidecarOf, body) => {
    const { sidecar } = serializeNote({ meta: META, markdownBody: "Hello", blocks: BLOCKS });
    const { markdown } = serializeNote({ meta: META, markdownBody: body, blocks: BLOCKS });
    expect(readNote("Q3.md", "Q3", markdown, sidecarOf(sidecar)).blocks).toBeNull();
  });

  it("gives a note without front matter a fresh id, the fallback name and the current time", () => {
    const text = "# Heading\r\nText";
    const doc = readNote("Plans/Q3.md", "Q3", text, null);
    expect(doc.meta.id).toMatch(UUID_V4);
    expect(doc.meta.title).toBe("Q3");
    expect(doc.meta.created).toMatch(ISO_UTC);
    expect(doc.meta.updated).toMatch(ISO_UTC);
    expect(doc.meta).not.toHaveProperty("extra");
    expect(doc.markdownBody).toBe(text);
    expect(doc.blocks).toBeNull();
  });

  it("replaces an empty id or title and a list where a text belongs", () => {
    const text = '---\nid: ""\ntitle:\ncreated: [a]\nupdated: "x"\n---\n\n';
    const { meta } = readNote("A.md", "A", text, null);
    expect(meta.id).toMatch(UUID_V4);
    expect(meta.title).toBe("A");
    expect(meta.created).toMatch(ISO_UTC);
    expect(meta.updated).toBe("x");
  });
});

describe("a note written by someone else", () => {
  const header =
    "---\r\ntitle: Sharp Version Does Not Support AVIF\r\nlayout: post\r\ntags: [images, sharp]\r\nauthor:\r\n  name: Lovell\r\n# a comment\r\n---";
  const text = `${header}\r\n\r\nBody line\r\nsecond\r\n`;

  it("keeps its body's line endings and its front matter as it stood, changing only what changed", () => {
    const doc = readNote("sharp.md", "sharp", text, null);
    expect(doc.markdownBody).toBe("Body line\r\nsecond\r\n");
    expect(doc.header).toBe(header);
    const { markdown } = serializeNote({
      ...doc,
      meta: { ...doc.meta, updated: "2026-02-02T00:00:00.000Z", extra: { ...doc.meta.extra, layout: "page" } },
    });
    expect(markdown).toBe(
      `---\r\nid: ${doc.meta.id}\r\ncreated: "${doc.meta.created}"\r\nupdated: "2026-02-02T00:00:00.000Z"\r\n` +
        "title: Sharp Version Does Not Support AVIF\r\nlayout: page\r\ntags: [images, sharp]\r\nauthor:\r\n  name: Lovell\r\n# a comment\r\n---\r\n\r\nBody line\r\nsecond\r\n",
    );
    expect(readNote("sharp.md", "sharp", markdown, null).meta.title).toBe("Sharp Version Does Not Support AVIF");
  });

  it("needs no kept header when it is written as this codec writes it", () => {
    const { markdown } = serializeNote({ meta: { ...META, extra: { tags: ["a"] } }, markdownBody: "x", blocks: [] });
    expect(readNote("Q3.md", "Q3", markdown, null).header).toBeUndefined();
  });
});

describe("a CRLF note without front matter", () => {
  it("gets its front matter in CRLF and reads back with its body unchanged", () => {
    const doc = readNote("w.md", "w", "One\r\nTwo\r\n", null);
    const { markdown } = serializeNote(doc);
    expect(markdown).toMatch(/^---\r\nid: .+\r\ntitle: w\r\ncreated: .+\r\nupdated: .+\r\n---\r\n\r\nOne\r\nTwo\r\n$/);
    expect(readNote("w.md", "w", markdown, null).markdownBody).toBe("One\r\nTwo\r\n");
  });
});

describe("a note that starts with a byte-order mark", () => {
  it.each([
    ["without front matter", "\uFEFFOne\nTwo\n"],
    ["with front matter of its own", "\uFEFF---\ntitle: Mine\nlayout: post\n---\n\nOne\nTwo\n"],
  ])("%s keeps the mark first in the file, its body with the mark read back as saved", (_name, text) => {
    const doc = readNote("b.md", "b", text, null);
    expect(doc.markdownBody.startsWith("\uFEFFOne\nTwo\n")).toBe(true);
    const { markdown, sidecar } = serializeNote(doc);
    expect(markdown).toMatch(/^\uFEFF---\nid: /);
    expect(markdown.endsWith("---\n\nOne\nTwo\n")).toBe(true);
    expect(markdown.indexOf("\uFEFF", 1)).toBe(-1);
    const again = readNote("b.md", "b", markdown, sidecar);
    expect(again.markdownBody).toBe(doc.markdownBody);
    expect(again.meta).toEqual(doc.meta);
  });
});
