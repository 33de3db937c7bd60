// Edits of small notes and the exact file each must save, for the round-trip tests of the note
// editor (through its schema in Vitest, with real keys in a page): each a minimal note, one edit
// as the user makes it, and what the save writes.

/**
 * Text typed right after the first `after`; characters deleted before its end; a task's box
 * ticked; bold set on (or taken off) the first `bold`, then `type` typed right after it.
 */
export type Edit = { after: string; type: string } | { after: string; backspace: number } | { tick: string } | { bold: string; type?: string };

export type EditCase = [name: string, markdown: string, edit: Edit, written: string];

/** Cases whose edit real keys make otherwise: "*" typed after "*text" is the editor's shortcut for italic. */
export const NOT_BY_KEYS = new Set(["a typed mark that would make emphasis"]);

/** Typed changes: the construct's own source with the change applied. */
export const TYPED_EDITS: EditCase[] = [
  [
    "a wrapped list item",
    "- A list item whose text\n  continues on an indented line.\n",
    { after: "text", type: "x" },
    "- A list item whose textx\n  continues on an indented line.\n",
  ],
  ["a wrapped item, typed on its later line", "- one\n  two\n- three\n", { after: "two", type: "x" }, "- one\n  twox\n- three\n"],
  ["a lazy continuation line", "- item text\ncontinues lazily.\n", { after: "text", type: "x" }, "- item textx\ncontinues lazily.\n"],
  ["an item's second paragraph", "- first\n\n  second para\n", { after: "first", type: "x" }, "- firstx\n\n  second para\n"],
  ["a fence inside an item", "- item\n\n  ```js\n  code\n  ```\n", { after: "item", type: "x" }, "- itemx\n\n  ```js\n  code\n  ```\n"],
  ["a quote inside an item", "- item\n\n  > quoted\n", { after: "item", type: "x" }, "- itemx\n\n  > quoted\n"],
  [
    "a nested item's wrapped lines",
    "- top\n  - nested text\n    wraps here\n",
    { after: "top", type: "x" },
    "- topx\n  - nested text\n    wraps here\n",
  ],
  [
    "a ticked task with nested items and a reference link",
    "- [ ] task\n  * child one\n  * child [ref]\n\n[ref]: https://e.org\n",
    { tick: "task" },
    "- [x] task\n  * child one\n  * child [ref]\n\n[ref]: https://e.org\n",
  ],
  ["a link whose text is code", "See [`foo()`](https://e.org/f) here.\n", { after: "here", type: "x" }, "See [`foo()`](https://e.org/f) herex.\n"],
  [
    "bold inside a link's text",
    "A [link **bold** text](https://e.org) end\n",
    { after: "end", type: "x" },
    "A [link **bold** text](https://e.org) endx\n",
  ],
  ["a link's title", 'A [link](https://e.org "Title") end\n', { after: "end", type: "x" }, 'A [link](https://e.org "Title") endx\n'],
  [
    "an address with escapes and a blank",
    "A [a](<a b.md>) and [b](a\\)b) end\n",
    { after: "end", type: "x" },
    "A [a](<a b.md>) and [b](a\\)b) endx\n",
  ],
  ["an escaped mark before a link", "Wow\\![link](https://e.org) end\n", { after: "end", type: "x" }, "Wow\\![link](https://e.org) endx\n"],
  ["a picture among text", "Text ![pic](p.png) more\n", { after: "more", type: "x" }, "Text ![pic](p.png) morex\n"],
  [
    "a badge",
    "[![status](https://e.org/b.svg)](https://e.org) Badge text\n",
    { after: "text", type: "x" },
    "[![status](https://e.org/b.svg)](https://e.org) Badge textx\n",
  ],
  ["emphasis around code", "An *`val1`* value\n", { after: "value", type: "x" }, "An *`val1`* valuex\n"],
  ["italic inside bold", "**bold with *italic* inside** end\n", { after: "end", type: "x" }, "**bold with *italic* inside** endx\n"],
  ["soft breaks beside a hard break elsewhere", "one\ntwo\n\nhard  \nbreak\n", { after: "two", type: "x" }, "one\ntwox\n\nhard  \nbreak\n"],
  ["a table cell", "| a | b |\n|:--|--:|\n| 1   | 2 |\n| 3 | 4 |\n", { after: "3", type: "x" }, "| a | b |\n|:--|--:|\n| 1   | 2 |\n| 3x | 4 |\n"],
  ["a list starting at 0", "0. zero\n1. one\n", { after: "zero", type: "x" }, "0. zerox\n1. one\n"],
  ["an item of a second list with its own marker", "- a\n\n* b\n* c\n", { after: "c", type: "x" }, "- a\n\n* b\n* cx\n"],
  ["an ordered item with its own delimiter", "1. a\n\n1) b\n2) c\n", { after: "c", type: "x" }, "1. a\n\n1) b\n2) cx\n"],
  ["a loose item with a nested list", "- a\n\n  - b\n\n- c\n", { after: "a", type: "x" }, "- ax\n\n  - b\n\n- c\n"],
  ["an indented code block", "Para\n\n    code line\n", { after: "code line", type: "x" }, "Para\n\n    code linex\n"],
  ["a fence without a language", "```\ncode\n```\n", { after: "code", type: "x" }, "```\ncodex\n```\n"],
  ["a quote with a heading and a nested level", "> # Head\n> text\n>> nested\n", { after: "text", type: "x" }, "> # Head\n> textx\n>> nested\n"],
  ["a two-line setext heading", "Two line\nheading\n=======\n", { after: "Two line", type: "x" }, "Two linex\nheading\n=======\n"],
  ["a deletion inside a link's text", "A [linked](https://e.org) word\n", { after: "linked", backspace: 2 }, "A [link](https://e.org) word\n"],
  ["a typed mark that would make emphasis", "Plain *text\n", { after: "text", type: "*" }, "Plain *text\\*\n"],
  ["CRLF line ends", "- one\r\n  two\r\n", { after: "two", type: "x" }, "- one\r\n  twox\r\n"],
];

/** Changes of style alone: the construct's own source with the style's marks written around the words. */
export const STYLED_EDITS: EditCase[] = [
  [
    "a wrapped item",
    "- A list item whose text\n  continues on an indented line.\n",
    { bold: "text" },
    "- A list item whose **text**\n  continues on an indented line.\n",
  ],
  [
    "a ticked task's nested items and reference link",
    "- [ ] task\n  * child one\n  * child [ref]\n\n[ref]: https://e.org\n",
    { bold: "task" },
    "- [ ] **task**\n  * child one\n  * child [ref]\n\n[ref]: https://e.org\n",
  ],
  ["a link whose text is code", "See [`foo()`](https://e.org/f) here.\n", { bold: "here" }, "See [`foo()`](https://e.org/f) **here**.\n"],
  ["bold inside a link's text", "A [link **bold** text](https://e.org) end\n", { bold: "end" }, "A [link **bold** text](https://e.org) **end**\n"],
  ["a link's title", 'A [link](https://e.org "Title") end\n', { bold: "end" }, 'A [link](https://e.org "Title") **end**\n'],
  ["an address with escapes and a blank", "A [a](<a b.md>) and [b](a\\)b) end\n", { bold: "end" }, "A [a](<a b.md>) and [b](a\\)b) **end**\n"],
  ["an escaped mark before a link", "Wow\\![link](https://e.org) end\n", { bold: "end" }, "Wow\\![link](https://e.org) **end**\n"],
  ["a picture among text", "Text ![pic](p.png) more\n", { bold: "more" }, "Text ![pic](p.png) **more**\n"],
  [
    "a badge",
    "[![status](https://e.org/b.svg)](https://e.org) Badge text\n",
    { bold: "text" },
    "[![status](https://e.org/b.svg)](https://e.org) Badge **text**\n",
  ],
  ["emphasis around code", "An *`val1`* value\n", { bold: "value" }, "An *`val1`* **value**\n"],
  ["italic inside bold", "**bold with *italic* inside** end\n", { bold: "end" }, "**bold with *italic* inside** **end**\n"],
  ["a table cell", "| a | b |\n|:--|--:|\n| 1   | 2 |\n| 3 | 4 |\n", { bold: "3" }, "| a | b |\n|:--|--:|\n| 1   | 2 |\n| **3** | 4 |\n"],
  ["a quote with a heading and a nested level", "> # Head\n> text\n>> nested\n", { bold: "text" }, "> # Head\n> **text**\n>> nested\n"],
  ["a two-line setext heading", "Two line\nheading\n=======\n", { bold: "Two" }, "**Two** line\nheading\n=======\n"],
  ["bold taken off", "Some **bold** words\n", { bold: "bold" }, "Some bold words\n"],
];

/**
 * A word made bold and a character typed after it: a change the source cannot take as it stands,
 * so the block is exported, holding what it held, spaced as it was.
 */
export const EXPORTED_EDITS: EditCase[] = [
  ["a loose item with a nested list", "- a\n\n  - b\n\n- c\n", { bold: "a", type: "x" }, "- **ax**\n\n  - b\n\n- c\n"],
  ["a loose item alone", "- a\n\n  - b\n", { bold: "a", type: "x" }, "- **ax**\n\n  - b\n"],
  ["a list starting at 0", "0. zero\n1. one\n", { bold: "zero", type: "x" }, "0. **zerox**\n1. one\n"],
  ["an item's second paragraph", "- a\n\n  b para\n\n- c\n", { bold: "a", type: "x" }, "- **ax**\n\n  b para\n\n- c\n"],
  ["an ordered item's second paragraph", "1. a\n\n   para\n", { bold: "a", type: "x" }, "1. **ax**\n\n   para\n"],
  ["a bare fence inside an item", "- item\n\n  ```\n  code\n  ```\n", { bold: "item", type: "x" }, "- **itemx**\n\n  ```\n  code\n  ```\n"],
  ["a quote inside an item", "- item\n\n  > quoted\n", { bold: "item", type: "x" }, "- **itemx**\n\n  > quoted\n"],
  [
    "a wrapped item",
    "- A list item whose text\n  continues on an indented line.\n",
    { bold: "text", type: "x" },
    "- A list item whose **textx**\n  continues on an indented line.\n",
  ],
  ["a lazy continuation line", "- item text\ncontinues lazily.\n", { bold: "text", type: "x" }, "- item **textx**\ncontinues lazily.\n"],
  ["a nested item's wrapped lines", "1. a\n   - b\n     wrapped\n2. c\n", { bold: "a", type: "x" }, "1. **ax**\n   - b\n     wrapped\n2. c\n"],
  ["a loose nested list in a tight one", "- a\n  - b\n\n  - c\n- d\n", { bold: "a", type: "x" }, "- **ax**\n  - b\n\n  - c\n- d\n"],
  ["a nested ordered list", "- a\n  1. b\n  2. c\n", { bold: "a", type: "x" }, "- **ax**\n  1. b\n  2. c\n"],
  ["soft breaks beside a hard break elsewhere", "one\ntwo\n\nhard  \nbreak\n", { bold: "two", type: "x" }, "one\n**twox**\n\nhard  \nbreak\n"],
  ["CRLF line ends", "- one\r\n  two\r\n", { bold: "one", type: "x" }, "- **onex**\r\n  two\r\n"],
  [
    "the first item of a list whose marker is not the note's",
    "- a\n\nText\n\n* b\n* c\n",
    { bold: "b", type: "x" },
    "- a\n\nText\n\n* **bx**\n* c\n",
  ],
  [
    "the first item of a list whose delimiter is not the note's",
    "1. a\n\nText\n\n1) b\n2) c\n",
    { bold: "b", type: "x" },
    "1. a\n\nText\n\n1) **bx**\n2) c\n",
  ],
];
