// Link rewriting after moves: Markdown links and images, wiki links and embeds, block properties.
import { describe, expect, it } from "vitest";

import { moveMap, rewriteBlocks, rewriteMarkdownText, rewriteNoteLinks } from "./rewrite";
import { movesOfSteps } from "./moves";

const NFD = (s: string) => s.normalize("NFD");

describe("rewriting the links of a note", () => {
  // [case, note path, moves, text before, text after]
  const cases: Array<[string, string, Array<[string, string]>, string, string]> = [
    ["a picture beside the note", "a/n.md", [["a/x.png", "a/y.png"]], "![](x.png)", "![](y.png)"],
    ["an embed beside the note", "a/n.md", [["a/x.png", "a/y.png"]], "![[x.png]]", "![[y.png]]"],
    ["a wiki link in a root note", "n.md", [["Old.md", "New.md"]], "see [[Old]] now", "see [[New]] now"],
    ["its heading and alias kept", "n.md", [["Old.md", "New.md"]], "[[Old#Part|see]]", "[[New#Part|see]]"],
    ["a wiki link written with .md keeps it", "n.md", [["Old.md", "New.md"]], "[[Old.md]]", "[[New.md]]"],
    ["a wiki link compared without case", "n.md", [["Old.md", "New.md"]], "[[old]]", "[[New]]"],
    ["a wiki link by its workspace path", "b/n.md", [["a/Old.md", "a/New.md"]], "[[a/Old]]", "[[a/New]]"],
    ["a wiki link beside the note stays relative", "a/n.md", [["a/Old.md", "a/New.md"]], "[[Old]]", "[[New]]"],
    ["a wiki link moved out of the folder gets the workspace path", "a/n.md", [["a/Old.md", "b/Old.md"]], "[[Old|o]]", "[[b/Old|o]]"],
    ["a heading link alone is left", "n.md", [["Old.md", "New.md"]], "[[#Old]]", "[[#Old]]"],
    ["a Markdown link to a note", "n.md", [["Old.md", "New.md"]], "[go](Old.md)", "[go](New.md)"],
    ["its fragment kept", "n.md", [["Old.md", "New.md"]], "[go](Old.md#part)", "[go](New.md#part)"],
    ["a relative URL moved out of the folder", "a/n.md", [["a/x.png", "b/x.png"]], "![p](x.png)", "![p](b/x.png)"],
    ["./ and .. resolved", "a/n.md", [["b/x.png", "b/y.png"]], "![](./../b/x.png)", "![](b/y.png)"],
    ["a workspace URL from a sub-folder", "a/n.md", [["b/x.png", "b/y.png"]], "![](b/x.png)", "![](b/y.png)"],
    ["an absolute URL stays absolute", "a/n.md", [["b/x.png", "c/y z.png"]], "![](/b/x.png)", "![](/c/y%20z.png)"],
    [
      "percent-encoded names decoded, the new one encoded",
      "n.md",
      [["my pic.png", "our pic (1).png"]],
      "![](my%20pic.png)",
      "![](our%20pic%20%281%29.png)",
    ],
    ["a segment that does not decode is compared as written", "n.md", [["100%.png", "all.png"]], "![](100%.png)", "![](all.png)"],
    ["angle brackets and a title kept", "n.md", [["my pic.png", "pic.png"]], '![a](<my pic.png> "Title")', '![a](<pic.png> "Title")'],
    ["a single-quoted title kept", "n.md", [["x.png", "y.png"]], "![a]( x.png 'T' )", "![a]( y.png 'T' )"],
    [
      "a link around a picture: both",
      "n.md",
      [
        ["x.png", "y.png"],
        ["Old.md", "New.md"],
      ],
      "[![i](x.png)](Old.md)",
      "[![i](y.png)](New.md)",
    ],
    [
      "a scheme link is left",
      "n.md",
      [["x.png", "y.png"]],
      "[a](https://h/x.png) [b](file:x.png) [c](mailto:x.png)",
      "[a](https://h/x.png) [b](file:x.png) [c](mailto:x.png)",
    ],
    ["a // link and a blank URL are left", "n.md", [["x.png", "y.png"]], "[a](//x.png) [b]() [c](<>)", "[a](//x.png) [b]() [c](<>)"],
    ["text that only looks like a link is left", "n.md", [["x.png", "y.png"]], "a](x.png)", "a](x.png)"],
    ["an NFD link to an NFC name", "n.md", [["Café.md", "Bar.md"]], `[[${NFD("Café")}]] [a](${NFD("Café")}.md)`, "[[Bar]] [a](Bar.md)"],
    ["an NFC link to an NFD name", "n.md", [[NFD("Café.md"), "Bar.md"]], "[[Café]]", "[[Bar]]"],
    ["a percent-encoded NFD name", "n.md", [["Café.png", "c.png"]], `![](${encodeURIComponent(NFD("Café.png"))})`, "![](c.png)"],
    ["wiki names are not percent-decoded or encoded", "n.md", [["my note.md", "a b.md"]], "[[my%20note]] [[my note]]", "[[my%20note]] [[a b]]"],
    ["a note elsewhere that is not moved is left", "n.md", [["a/Old.md", "a/New.md"]], "[[Old]] [o](Old.md)", "[[Old]] [o](Old.md)"],
  ];
  it.each(cases)("%s", (_, note, moves, before, after) => {
    const map = moveMap(moves.map(([from, to]) => ({ from, to })));
    expect(rewriteMarkdownText(before, note.includes("/") ? note.slice(0, note.lastIndexOf("/")) : "", map)).toBe(after);
  });

  it("drops moves whose paths compare equal, and then changes nothing", () => {
    const map = moveMap([
      { from: "/Old.md", to: "old.md" },
      { from: "a\\X.png", to: NFD("a/x.png") },
    ]);
    expect(map.size).toBe(0);
    expect(rewriteNoteLinks("n.md", { markdownBody: "[[Old]]", blocks: null }, map)).toBeNull();
  });

  it("rewrites block urls and hrefs as URLs and texts with wiki links as Markdown", () => {
    const map = moveMap([
      { from: "a/x.png", to: "a/y.png" },
      { from: "Old.md", to: "New.md" },
    ]);
    const blocks = [
      { type: "image", props: { url: "x.png", caption: "x.png" }, children: [] },
      {
        type: "paragraph",
        content: [
          { type: "link", href: "../Old.md", content: [{ type: "text", text: "x.png" }] },
          { type: "text", text: "see [[/Old]] and ![](x.png)" },
        ],
        children: [{ type: "paragraph", content: [{ type: "text", text: "plain x.png" }], children: [] }],
      },
    ];
    const next = rewriteBlocks(blocks, "a", map);
    expect(next).toEqual([
      { type: "image", props: { url: "y.png", caption: "x.png" }, children: [] },
      {
        type: "paragraph",
        content: [
          { type: "link", href: "New.md", content: [{ type: "text", text: "x.png" }] },
          { type: "text", text: "see [[/New]] and ![](y.png)" },
        ],
        children: blocks[1].children,
      },
    ]);
    // untouched branches are the same objects, and nothing changed gives the same tree
    expect((next[1] as { children: unknown }).children).toBe(blocks[1].children);
    expect(rewriteBlocks(blocks, "b", moveMap([{ from: "z.png", to: "w.png" }]))).toBe(blocks);
  });

  it("answers null for a note where neither body nor blocks change, and both when either does", () => {
    const map = moveMap([{ from: "x.png", to: "y.png" }]);
    expect(rewriteNoteLinks("n.md", { markdownBody: "nothing", blocks: [{ props: { url: "z.png" } }] }, map)).toBeNull();
    expect(rewriteNoteLinks("n.md", { markdownBody: "nothing", blocks: [{ props: { url: "x.png" } }] }, map)).toEqual({
      markdownBody: "nothing",
      blocks: [{ props: { url: "y.png" } }],
    });
  });
});

describe("the moves of a series of renames", () => {
  const listed = ["P/Plan.md", "P/Inner/Step.md", "P/pic.png", "Other.md"];
  it.each([
    ["a note", [{ kind: "note", from: "Other.md", to: "Else.md" }], [["Other.md", "Else.md"]]],
    [
      "a folder moves everything listed under it",
      [{ kind: "folder", from: "P", to: "Q/P" }],
      [
        ["P/Plan.md", "Q/P/Plan.md"],
        ["P/Inner/Step.md", "Q/P/Inner/Step.md"],
        ["P/pic.png", "Q/P/pic.png"],
      ],
    ],
    [
      "a folder note: the folder, then the note inside it",
      [
        { kind: "folder", from: "P", to: "R" },
        { kind: "note", from: "R/Plan.md", to: "R/Goal.md" },
      ],
      [
        ["P/Plan.md", "R/Goal.md"],
        ["P/Inner/Step.md", "R/Inner/Step.md"],
        ["P/pic.png", "R/pic.png"],
      ],
    ],
    ["a file not listed still moves", [{ kind: "file", from: "new.png", to: "old.png" }], [["new.png", "old.png"]]],
  ] as const)("%s", (_, steps, moves) => {
    expect(movesOfSteps(steps, listed)).toEqual(moves.map(([from, to]) => ({ from, to })));
  });
});
