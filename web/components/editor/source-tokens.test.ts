// Blocks read straight from the layout's tokens must be the very blocks the editor's own Markdown
// parse gives for the construct: the same blocks are shown, saved and matched against a note's
// saved blocks either way.
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";

import { BlockNoteEditor } from "@blocknote/core";
import { describe, expect, it } from "vitest";

import { blocksFromTokens, layoutOf, type MarkdownParser } from "../../lib/editor/source";
import { editorSchema } from "./schema";

const parser = BlockNoteEditor.create({ schema: editorSchema }) as unknown as MarkdownParser;
const withoutIds = (blocks: unknown) => JSON.stringify(blocks, (key, value) => (key === "id" ? undefined : value));

/** Each construct of `body` read from its tokens that the editor's parse reads otherwise; and how many were read so. */
function differences(body: string): { wrong: string[]; read: number; shown: number } {
  const wrong: string[] = [];
  let read = 0;
  let shown = 0;
  for (const segment of layoutOf(body).segments) {
    if (segment.raw) continue;
    shown++;
    const direct = blocksFromTokens(segment);
    if (!direct) continue;
    read++;
    const own = withoutIds(parser.tryParseMarkdownToBlocks(segment.display));
    const mine = withoutIds(direct);
    if (mine !== own) {
      let at = 0;
      while (mine[at] === own[at]) at++;
      const near = (s: string) => s.slice(Math.max(0, at - 80), at + 120);
      wrong.push(`${JSON.stringify(segment.display.slice(0, 300))}\n  tokens: …${near(mine)}\n  parse:  …${near(own)}`);
    }
  }
  return { wrong, read, shown };
}

const constructs: Array<[string, string]> = [
  ["styles, code and a link", 'Hello *em* **strong** `code` ~~del~~ [link](http://a.b "t") end ***both*** _u_ __s__'],
  ["styles inside a link and a link inside styles", "[a *b*](u) **[a](u)** [a](<u v>) *a*b a_b_c"],
  ["code styled and code in styles", "**`x`** *a `b` c* `a\nb`"],
  ["soft and hard line breaks", "line one\nline two  \nline three\n**four**\nfive *six*\nseven"],
  ["a break after a styled run", "**a**\nb\n*c*  \n`d`\ne"],
  ["blanks and tabs kept", "a  b\tc \u00a0d\u00a0"],
  ["headings", "# One *x*\n\n## Two #\n\n###### Six\n\nSetext\n===\n\nUnder\n---\n\n#\n\nMulti\nline\n==="],
  [
    "code",
    "```js\nconst a = 1;\n```\n\n```\n```\n\n```sh title=x\n\tx  y\n\n```\n\n~~~py\nx\n~~~\n\n    indented\n      more\n\n```\n&amp; \\* ~\n```",
  ],
  ["rules", "---\n\n***\n\n_ _ _"],
  ["bullet items", "- a\n- b\n\n* c\n\n+ d\n\n-  \n\n- a\n\n- b"],
  ["ordered items", "1. a\n2. b\n\n3) c\n4) d\n\n0. zero\n\n007. seven"],
  ["tasks", "- [ ] todo\n- [x] done\n- [X] up\n1. [ ] ordered\n- [ ]\n- [x]  two blanks"],
  ["nested lists", "- a\n  - b\n    - c\n  - d\n- e\n  1. x\n  2. y\n- f\n  3. x\n  4. y\n- g\n  - [ ] t"],
  ["an item's later blocks", "- a\n\n  more\n\n  ```\n  c\n  ```\n- b\n  - nested\n\n  after the nested list"],
  ["items starting otherwise", "- # heading\n- ```\n  code\n  ```\n- - nested at once\n- > quoted"],
  ["code in links", "[`qs`](u) x [a `b` c](u) y [`a` b](u) **[`a`](u)** [*`a`*](u) [](e) [a](u)[b](u)"],
  [
    "items of several lines",
    "- a\n  b\n- a\n  b\n  c\n- a **b**\n  c\n- a\n  b\n  - n\n- a\n  b\n\n  p\n- **a\n  b**\n- a  \n  b\n1. a\n   b\n- [ ] a\n  b",
  ],
  ["lines the editor's parse reads otherwise", "- a\nlazy\n- a \n  b\n- f\n  3. x\n  4. y\n\npara \nnext\n\npara\n2. next\n\n> quoted \n> next"],
  ["quotes", "> q\n\n> a\n> b\n\n> a\n>\n> b\n\n> **a**\n> b\n\n> [a](u)\n>\n> b\n\n> - l\n\n> # h\n\n> [!NOTE]\n> x\n\n>\n\n> `c`"],
  [
    "tables",
    "| a | b | c |\n|---|:-:|--:|\n| 1 | *2* | [x](u) |\n| | `c` |\n\n|a|b|\n|-|-|\n|1|\n\n| a |\n|---|\n\n|  |  |\n|--|--|\n| 1 | 2 |\n\n" +
      "| `a|b` | c |\n|---|---|\n| 1 | 2 |\n\na | b\n-- | --\n1 | 2 | 3\n4\n\n| x \\| y | z |\n|---|---|\n| **b** ~~s~~ | `c` |",
  ],
  [
    "pictures",
    '![alt](img.png)\n\n![](x.png)\n\n![a *b*](x.png "t")\n\n[![a](x)](u) [![b](y)](v)\n\n![a](<x y.png>)\n\n![a](x)\n![b](y)\n\n![a](x) tail\n\n[![a](x) b](u)\n\n[![a](x)](u)\n[![b](y)](v)\n[![c](z)](w)\n\n![a](x)\n![b](y) ![c](z)\n\n| ![a](x) | b |\n|---|---|\n| ![c](y) | d ✔ |\n| ![a](x) ![b](y) | [![c](z)](u) |\n| ![a](x) t | c |',
  ],
  [
    "addresses",
    "[a](http://x.y/?q=a%20b) [b](http://x.y/ä) [c](http://x.y/a^b) [d](<http://x.y/%41>)\n\n[![i](http://i.png?s=1%2C2)](http://u%20v)\n\n[e](http://xn--bcher-kva.de)\n\n[f](https://p.net/docs/ref/#model.Slice^maxOpen) [g](http://x.y/ä?q=a b) [h](http://x.y/a%5Eb^c) [i](#a-naïvely)",
  ],
  [
    "underscores",
    "ERR_BAD_OPTION_VALUE and a_b_c\n\nx __init__ y\n\nfoo_bar_ baz\n\na__b\n\n_em_ snake_case\n\né_x\n\n| E_A | b |\n|---|---|\n| c_d | `e_f` |",
  ],
  [
    "callouts",
    "> [!IMPORTANT]\n> [**Get x →**](https://h.com/s?u=a)\n\n> [!NOTE] 💡\n> text *em*\n> more\n\n> [!warning]\n> a\n>\n> b\n\n> [!TIP]\n>\n> a\n\n" +
      "> [!note] Title here\n> body\n\n> [!NOTE]\n\n> [!info] 📝 on one line\n\n> [! danger ]\n> `code` first\n\n> [!tip]\n> [link](u) after\n\n>[!note]\n>tight\n\n> **[!note]** bold\n\n> [!NOTE]\n> - a list",
  ],
  ["ampersands", "a & b && c\n\nR&D; x\n\n&copy; &#169;"],
  [
    "what is left to the parse",
    "a &amp; b\n\nx \\* y\n\n~one~\n\n<https://auto.link>\n\ntext ![alt](i.png) more\n\n> quote\n\n[ü](http://ü.de/ä)\n\n[](empty)",
  ],
];

describe("blocks read from a construct's tokens", () => {
  it.each(constructs)("are the editor's parse of it: %s", (_name, body) => {
    expect(differences(body).wrong).toEqual([]);
  });

  const dir = join(process.cwd(), "e2e", "fixtures", "markdown");
  const notes = readdirSync(dir).filter((f) => f.endsWith(".md"));
  it("are the editor's parse in every fixture note, and read most of their constructs", () => {
    let read = 0;
    let shown = 0;
    const wrong: string[] = [];
    for (const name of notes) {
      const d = differences(readFileSync(join(dir, name), "utf8"));
      read += d.read;
      shown += d.shown;
      wrong.push(...d.wrong.map((w) => `${name}: ${w}`));
    }
    expect(wrong).toEqual([]);
    expect(read / shown).toBeGreaterThan(0.8);
    // Every fixture through the editor's parse: seconds on a loaded machine.
  }, 60_000);
});
