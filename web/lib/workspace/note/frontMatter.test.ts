import { describe, expect, it } from "vitest";

import { frontMatterLines, parseFrontMatter, quoteValue } from "./frontMatter";

const fm = (...lines: string[]) => ["---", ...lines, "---", "", "Body"].join("\n");

describe("writing values", () => {
  it.each([
    ["Untitled", "Untitled"],
    ["3f0c1d1e-9a4b-4c8e-8f00-1b2c3d4e5f60", "3f0c1d1e-9a4b-4c8e-8f00-1b2c3d4e5f60"],
    ["it's", "it's"],
    ["2026-12-15T05:53:58.000Z", '"2026-12-15T05:53:58.000Z"'],
    ["", '""'],
    [" padded", '" padded"'],
    ['Say "hi"', '"Say \\"hi\\""'],
    ["a, b", '"a, b"'],
    ["#tag", '"#tag"'],
    ["'quoted'", "\"'quoted'\""],
    ["two\nlines", '"two\\nlines"'],
    ["cr\rinside", '"cr\\rinside"'],
    ["tab\tinside", '"tab\\tinside"'],
    ["bell\u0007", '"bell\\u0007"'],
    ["sep\u2028arator", '"sep\\u2028arator"'],
    ["nel\u0085", '"nel\\u0085"'],
  ])("%j is written as %s", (value, written) => {
    expect(quoteValue(value)).toBe(written);
  });

  it("writes lists in block form and leaves missing values out", () => {
    expect(frontMatterLines("tags", ["a", "b c", "d,e", 7])).toEqual(["tags:", "  - a", "  - b c", '  - "d,e"', "  - 7"]);
    expect(frontMatterLines("tags", [])).toEqual(["tags: []"]);
    expect(frontMatterLines("n", 42)).toEqual(["n: 42"]);
    expect(frontMatterLines("gone", null)).toEqual([]);
    expect(frontMatterLines("gone", undefined)).toEqual([]);
  });

  // Every value that may be written, as a text and as a list item, reads back unchanged.
  const awkward = [
    "plain",
    "Plan: Q3",
    'Say "hi"',
    "'quoted'",
    "'",
    "it's",
    "two\nlines",
    "a\r\nb",
    "cr\r",
    "\u0000\u001f\u007f",
    "  padded  ",
    "",
    "[x]",
    "[a, b]",
    "a, b",
    "{}",
    "#tag",
    "- item",
    "---",
    "null",
    "\\n",
    "\u2028",
    "\u{1F600}",
  ];
  it.each(awkward)("%j round-trips as a text and as a list item", (value) => {
    const text = ["---", ...frontMatterLines("v", value), ...frontMatterLines("list", [value, value]), "---", "", "Body"].join("\n");
    expect(parseFrontMatter(text)).toEqual({ data: { v: value, list: [value, value] }, body: "Body" });
  });
});

describe("parsing front matter", () => {
  it.each([
    ["an inline list", fm("tags: [a, b]"), { tags: ["a", "b"] }],
    ["a block list", fm("tags:", "  - a", "- b"), { tags: ["a", "b"] }],
    ["quoted inline items, empty parts dropped", fm("tags: [\"a\", 'b', , ]"), { tags: ["a", "b"] }],
    ["an empty bracket pair", fm("tags: []"), { tags: [] }],
    ["a key with no items", fm("tags:", "next: x"), { tags: [], next: "x" }],
    ["numbers and booleans as texts", fm("n: 42", "flag: true"), { n: "42", flag: "true" }],
    ["a line without a colon skipped", fm("just words", "a: 1"), { a: "1" }],
    ["the last of a repeated key", fm("a: 1", "a: 2"), { a: "2" }],
    ["a dash line outside a list skipped", fm("a: 1", "- x"), { a: "1" }],
    ["blank lines inside a list", fm("tags:", "", "  - a", "   ", "  - b"), { tags: ["a", "b"] }],
    ["the value after the first colon", fm("when: 10:30"), { when: "10:30" }],
    ["single quotes taken off", fm("a: 'x y'"), { a: "x y" }],
    ["an invalid double-quoted literal as it stands", fm('a: "x\\qy"'), { a: "x\\qy" }],
    ["fences followed by white space, CRLF lines", "---  \r\na: 1\r\n--- \r\n\r\nBody", { a: "1" }],
  ])("reads %s", (_, text, data) => {
    expect(parseFrontMatter(text)).toEqual({ data, body: "Body" });
  });

  it("keeps a key such as __proto__ as an ordinary key", () => {
    const { data } = parseFrontMatter(fm("__proto__:", "  - x", "constructor: y"));
    expect(Object.keys(data)).toEqual(["__proto__", "constructor"]);
    expect(data.__proto__).toEqual(["x"]);
    expect(Object.getPrototypeOf(data)).toBe(Object.prototype);
  });

  it.each([
    ["no closing fence", "---\ntitle: x\r\nBody"],
    ["a first line that is not a fence", "\n---\ntitle: x\n---\nBody"],
    ["an indented fence", " ---\ntitle: x\n---\nBody"],
  ])("takes a text with %s as all body, unchanged", (_, text) => {
    expect(parseFrontMatter(text)).toEqual({ data: {}, body: text });
  });

  it.each([
    ["the one empty line after the fence", "---\na: 1\n---\n\nBody", "Body"],
    ["no empty line", "---\na: 1\n---\nBody", "Body"],
    ["a body that begins with empty lines", "---\na: 1\n---\n\n\n\nBody\n", "\n\nBody\n"],
    ["an empty body", "---\na: 1\n---\n\n", ""],
    ["nothing after the fence", "---\na: 1\n---", ""],
  ])("separates the body after %s", (_, text, body) => {
    expect(parseFrontMatter(text).body).toBe(body);
  });
});
