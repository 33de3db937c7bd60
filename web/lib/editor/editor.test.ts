import { describe, expect, it } from "vitest";

import { attachmentPath } from "./attachments";
import { createAutosave } from "./autosave";
import { calloutVariantOf, calloutVariantOfIcon, nextCalloutVariant, parseCalloutMarker } from "./callout";
import { droppedFileMarkdown, isDirectBlockUrl, noteFileLink } from "./links";
import { cleanBackslashContinuations, convertBoxTables, looksLikeMarkdown, pastedImageNames, pasteTextPlan, shouldUploadFiles } from "./paste";
import { extraFromRows, rowsFromExtra } from "./properties";
import { fileSrcCandidates, normalizeTitleText, stripLeadingTitleHeading, titleMatches } from "@/lib/workspace";

describe("title comparison", () => {
  it.each([
    ["My Note", "my   note", true],
    ["Tom &amp; Jerry", "Tom & Jerry", true],
    ["A&#66;C &#x44;", "abc d", true],
    ["**Bold** _it_ ~x~ `c`", "bold it x c", true],
    ["[Link](http://x) ![Pic](a.png)", "Link Pic", true],
    ["<b>Tag</b>", "tag", true],
    ["\\#1 \\- item", "#1 - item", true],
    ["ＡＢＣ", "abc", true], // NFKC
    ["&#1114112;", "&#1114112;", true], // out of range stays as written
    ["   ", "", false], // a blank title never matches
    ["Plan", "Plans", false],
  ])("%j vs %j → %s", (title, text, expected) => {
    expect(titleMatches(title, text)).toBe(expected);
  });

  it("normalises entities, emphasis and white space", () => {
    expect(normalizeTitleText("  Caf&eacute;&nbsp;**Ünï**\tx ")).toBe("caf&eacute; ünï x");
  });

  it.each([
    ["# Plan\n\nBody", "Plan", "Body"],
    ["\ufeff\n\n  # Plan ##\n\n\nBody", "Plan", "\ufeffBody"],
    ["Plan\n===  \n\nBody", "Plan", "Body"],
    ["#\tplan\nBody", "Plan", "Body"],
    ["    # Plan\nBody", "Plan", "    # Plan\nBody"], // four blanks: code, not a heading
    ["## Plan\nBody", "Plan", "## Plan\nBody"],
    ["Intro\n# Plan", "Plan", "Intro\n# Plan"],
    ["# Other\nBody", "Plan", "# Other\nBody"],
    ["# Plan\nBody", "", "# Plan\nBody"],
  ])("strip %j (title %j)", (markdown, title, expected) => {
    expect(stripLeadingTitleHeading(markdown, title)).toBe(expected);
  });
});

describe("callouts", () => {
  it.each([
    ["NOTE", "note"],
    [" faq ", "info"],
    ["Important", "tip"],
    ["done", "success"],
    ["todo", "warning"],
    ["bug", "danger"],
    ["whatever", "note"],
  ])("type word %j → %s", (word, variant) => expect(calloutVariantOf(word)).toBe(variant));

  it.each([
    ["🔥", "tip"],
    ["‼️", "warning"],
    ["⛔", "danger"],
    ["✔️", "success"],
    ["💬", "info"],
    ["📝", "note"],
    ["🐱", "note"],
    ["⚠", "warning"], // without the variation selector
  ])("icon %s → %s", (icon, variant) => expect(calloutVariantOfIcon(icon)).toBe(variant));

  it("cycles note → info → … → danger → note", () => {
    const seen = ["note"];
    for (let i = 0; i < 6; i++) seen.push(nextCalloutVariant(seen[seen.length - 1]));
    expect(seen).toEqual(["note", "info", "tip", "success", "warning", "danger", "note"]);
    expect(nextCalloutVariant("bogus")).toBe("note");
  });

  it.each([
    ["[!warning] ⚠️ Careful", { variant: "warning", emoji: "⚠️", rest: "Careful" }],
    ["[! WARNING ]\u00a0⚠️ x", { variant: "warning", emoji: "⚠️", rest: "x" }],
    ["[!nonsense] text", { variant: "note", emoji: "", rest: "text" }],
    ["[!tip] A1 first", { variant: "tip", emoji: "", rest: "A1 first" }], // a token with a letter or digit is text
    ["[!info]", { variant: "info", emoji: "", rest: "" }],
    ["[!in-fo] x", null],
    ["plain [!tip]", null],
  ])("marker in %j", (text, expected) => {
    const m = parseCalloutMarker(text);
    expect(m && { variant: m.variant, emoji: m.emoji, rest: text.replace(/\u00a0/g, " ").slice(m.length) }).toEqual(expected);
  });
});

describe("paste clean-up", () => {
  const capture = ["# Title \\", "\\", "Some text \\", "more text \\", "\\", "- item \\", "- item 2"].join("\n");

  it("removes the continuations of a terminal capture", () => {
    // the blanks before a removed "\\" stay
    expect(cleanBackslashContinuations(capture)).toBe(["# Title ", "", "Some text ", "more text ", "", "- item ", "- item 2"].join("\n"));
  });

  it("unwraps backquoted Markdown lines and five-backquote fences", () => {
    const text = ["`# Head` \\", "\\", "`- a` \\", "`| x | y |` \\", "\\", "````` \\", "code"].join("\n");
    expect(cleanBackslashContinuations(text)).toBe(["# Head ", "", "- a ", "| x | y | ", "", "``` ", "code"].join("\n"));
  });

  it.each([
    ["too few continuation lines", "a \\\n\\\nb \\\n\\\nc"],
    ["too few lone backslashes", "a \\\nb \\\nc \\\n\\\nd"],
    ["under 80 %", "a \\\n\\\nb \\\nc \\\n\\\nx\ny\nz"],
  ])("leaves text alone: %s", (_label, text) => {
    expect(cleanBackslashContinuations(text)).toBeNull();
  });

  it("turns box-drawing tables into Markdown tables", () => {
    const box = ["before", "┌──────┬─────┐", "│ Name │ Age │", "├──────┼─────┤", "│ a|b  │ 3   │", "│ c    │", "└──────┴─────┘", "after"].join("\n");
    expect(convertBoxTables(box)).toBe(["before", "| Name | Age |", "| --- | --- |", "| a\\|b | 3 |", "| c |  |", "after"].join("\n"));
    expect(convertBoxTables("┌──┐\n│ x │\n└──┘")).toBeNull(); // one row is not a table
    expect(convertBoxTables("plain\ntext")).toBeNull();
  });

  it.each([
    ["# Heading", true],
    ["   > quoted", true],
    ["- [x] done", true],
    ["12) twelve", true],
    ["```ts", true],
    ["* * *", true],
    ["a | b\n--- | ---", true],
    ["see ![img](a.png)", true],
    ["see [site](http://x)", true],
    ["go to [[Other note]]", true],
    ["**bold** here", true],
    ["~~gone~~", true],
    ["#hashtag", false],
    ["    # indented four", false],
    ["\\[not](a link)", false],
    ["just words, 3.5 and a-b", false],
  ])("looks like Markdown: %j → %s", (text, expected) => {
    expect(looksLikeMarkdown(text)).toBe(expected);
  });

  it("text from a page with code is not taken for Markdown", () => {
    expect(looksLikeMarkdown("# comment", "<pre><code># comment</code></pre>")).toBe(false);
  });

  it.each([
    ["capture", capture, "", "", "markdown"],
    ["clipboard Markdown wins", "plain", "**md**", "", "markdown"],
    ["plain Markdown", "# H", "", "", "markdown"],
    ["plain prose", "hello", "", "<p>hello</p>", "default"],
    ["box table", "┌─┬─┐\n│a│b│\n│c│d│\n└─┴─┘", "", "", "markdown"],
  ])("paste plan: %s", (_label, plain, markdown, html, kind) => {
    expect(pasteTextPlan(plain, markdown, html).kind).toBe(kind);
  });

  it.each([
    [true, "", "", "", true],
    [true, "caption", "", "", false],
    [true, "", "", "<table><tr><td>1</td></tr></table>", false],
    [true, "", "", "<img src=x>", true],
    [false, "", "", "", true],
    [false, "name.pdf", "", "", false],
  ])("upload files (image %s, plain %j, md %j, html %j) → %s", (hasImage, plain, md, html, expected) => {
    expect(shouldUploadFiles(hasImage, plain, md, html)).toBe(expected);
  });

  it("names pasted images", () => {
    const now = new Date(Date.UTC(2026, 0, 5, 7, 8, 9));
    expect(
      pastedImageNames(
        [
          { name: "", type: "image/png" },
          { name: "shot.PNG", type: "image/png" },
          { name: "image.png", type: "image/jpeg" },
          { name: "", type: "image/svg+xml" },
          { name: "", type: "image/x-icon" },
          { name: "", type: "" },
        ],
        now,
      ),
    ).toEqual([
      "pasted-image-2026-01-05T07-08-09.png",
      "shot.PNG",
      "pasted-image-2026-01-05T07-08-09-2.jpg",
      "pasted-image-2026-01-05T07-08-09-3.svg",
      "pasted-image-2026-01-05T07-08-09-4.x-icon",
      "pasted-image-2026-01-05T07-08-09-5.png",
    ]);
  });
});

describe("links to workspace files", () => {
  it.each([
    ["Docs/plan.md", "Docs/_files/a b.png", "_files/a%20b.png"],
    ["docs/plan.md", "Docs/img/x.png", "img/x.png"], // folders compared case-insensitively
    ["Café/n.md", "Cafe\u0301/p.png", "p.png"], // and in NFC
    ["plan.md", "img/x#1.png", "img/x%231.png"],
    ["A/B/n.md", "A/c.png", "A/c.png"], // outside the note's folder: the whole workspace path
    ["A/n.md", "A", "A"],
  ])("%s → %s", (note, file, link) => expect(noteFileLink(note, file)).toBe(link));

  it("drops become image or file links", () => {
    expect(droppedFileMarkdown("n.md", { relPath: "p/a.png", name: "a.png", kind: "image" })).toBe("![a.png](p/a.png)");
    expect(droppedFileMarkdown("p/n.md", { relPath: "p/r.pdf", kind: "pdf" })).toBe("[r.pdf](r.pdf)");
  });

  it.each([
    ["blob:x", true],
    ["DATA:image/png;base64,", true],
    ["HTTPS://a", true],
    ["file:///a.png", true],
    ["img/a.png", false],
    ["orvpreview://localhost/a", false],
  ])("used unchanged: %s → %s", (url, expected) => expect(isDirectBlockUrl(url)).toBe(expected));

  it.each([
    ["Docs/n.md", "img/a%20b.png", ["Docs/img/a b.png", "img/a b.png"]],
    ["Docs/n.md", "./img/a.png", ["Docs/img/a.png", "img/a.png"]],
    ["Docs/n.md", "/top/a.png", ["top/a.png"]],
    ["n.md", "caf%C3%A9.png", ["café.png", "cafe\u0301.png"]],
    ["n.md", "https://x/a.png", []],
    ["n.md", "//cdn/a.png", []],
    ["n.md", "%zz.png", []],
    ["n.md", "file:///home/u/ws/img/a%20b.png", ["img/a b.png"]],
    ["n.md", "file:///etc/passwd", []],
  ])("candidates of %s for %s", (note, url, expected) => {
    expect(fileSrcCandidates(note, url, "/home/u/ws/")).toEqual(expected);
  });
});

describe("pasted files beside the note", () => {
  it.each([
    ["Docs/n.md", "Shot: 1.PNG", [], "Docs/_files/Shot 1.png"],
    ["n.md", "a.png", ["_files/a.png", "_files/a 2.png"], "_files/a 3.png"],
    ["n.md", "", [], "_files/file"],
    ["n.md", ".env", [], "_files/.env"],
  ])("%s + %j", (note, name, taken, expected) => expect(attachmentPath(note, name, taken)).toBe(expected));
});

describe("properties", () => {
  it("rebuilds the extra keys: trimmed, reserved and repeated keys skipped, untouched values keep their type", () => {
    const rows = rowsFromExtra({ tags: ["a", "b"], n: 3, empty: null });
    expect(rows.map((r) => r.value)).toEqual(["a, b", "3", ""]);
    expect(extraFromRows(rows)).toEqual({ tags: ["a", "b"], n: 3, empty: null });
    const edited = [
      { ...rows[0], value: "x", touched: true },
      { ...rows[1], key: " n " },
      { ...rows[2], key: "title" },
      { id: "4", key: "n", value: "dup", original: null, touched: true },
      { id: "5", key: "  ", value: "v", original: null, touched: true },
    ];
    expect(extraFromRows(edited)).toEqual({ tags: "x", n: 3 });
    expect(extraFromRows([])).toBeUndefined();
  });
});

describe("autosave", () => {
  it("saves once after the delay, at once on flush, and nothing when nothing is pending", async () => {
    const { vi } = await import("vitest");
    vi.useFakeTimers();
    try {
      let saves = 0;
      const a = createAutosave(() => void saves++, 700);
      a.touch();
      vi.advanceTimersByTime(600);
      a.touch();
      vi.advanceTimersByTime(600);
      expect(saves).toBe(0);
      vi.advanceTimersByTime(100);
      expect(saves).toBe(1);
      a.touch();
      await a.flushPending();
      expect(saves).toBe(2);
      vi.advanceTimersByTime(1000);
      await a.flushPending();
      expect(saves).toBe(2);
      a.touch();
      a.cancel();
      vi.advanceTimersByTime(1000);
      expect(saves).toBe(2);
      await a.flush();
      expect(saves).toBe(3);
    } finally {
      vi.useRealTimers();
    }
  });
});
