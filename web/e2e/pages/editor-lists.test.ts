// Typing into notes with real keys: keys typed at once after Enter land in the block Enter made
// (with the page's processor slowed, so that they come before the page has drawn it); and in real
// notes' list items, typing, ticking a task and Enter after a wrapped line save a file that
// `git diff --word-diff` shows changed by the typed text alone.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

import { expect, type Page, test } from "@playwright/test";

import { splitFrontMatter } from "../../lib/workspace/testing";
import { open, typeAtEnd } from "../editor-page";
import { ROOM } from "./room";

const fixtures = fileURLToPath(new URL("../fixtures/markdown", import.meta.url));

/** Slows the page's processor `rate` times (1: full speed). */
async function slowed(page: Page, rate: number): Promise<void> {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Emulation.setCPUThrottlingRate", { rate });
  await cdp.detach();
}

const ENTER_CASES: Array<[string, string, number, string[]]> = [
  ["a paragraph", "First paragraph of text\n\nSecond paragraph\n", 0, ["First paragraph of text", "abc", "Second paragraph"]],
  ["a list item", "- First item\n- Second item\n", 0, ["First item", "abc", "Second item"]],
  ["a heading", "# Heading\n\nText below\n", 0, ["Heading", "abc", "Text below"]],
  [
    "a wrapped item's later line",
    "- A list item whose text\n  continues on an indented line.\n- Second item\n",
    1,
    ["A list item whose text", "continues on an indented line.", "abc", "Second item"],
  ],
];

test("keys typed at once after Enter land in the block Enter made", async ({ page }) => {
  // The harness is bundled for the first page of a run.
  test.setTimeout(180_000 * ROOM);
  const errors: string[] = [];
  await open(page, errors);
  const misses: string[] = [];
  for (const [name, body, at, want] of ENTER_CASES)
    for (let round = 0; round < 3; round++) {
      await page.evaluate((b) => window.Roundtrip.open(b), body);
      const blocks = await page.evaluate(() => window.Roundtrip.shownBlocks());
      await typeAtEnd(page, blocks[at].id, "");
      await slowed(page, 8);
      await page.keyboard.press("Enter");
      await page.keyboard.type("abc");
      await slowed(page, 1);
      await expect.poll(async () => (await page.evaluate(() => window.Roundtrip.shownBlocks())).length).toBe(want.length);
      const shown = (await page.evaluate(() => window.Roundtrip.shownBlocks())).map((b) => b.text);
      if (JSON.stringify(shown) !== JSON.stringify(want)) misses.push(`${name}, round ${round}: ${JSON.stringify(shown)}`);
    }
  expect(misses).toEqual([]);
  expect(errors).toEqual([]);
});

/** The words `git diff --word-diff` shows taken out of `before` and put into `after`. */
function wordDiff(before: string, after: string): { removed: string[]; added: string[] } {
  const dir = mkdtempSync(join(tmpdir(), "orvane-worddiff-"));
  try {
    const git = (...args: string[]) => execFileSync("git", ["-C", dir, "-c", "user.name=t", "-c", "user.email=t@t", ...args], { encoding: "utf8" });
    git("init", "-q");
    writeFileSync(join(dir, "note.md"), before);
    git("add", "note.md");
    git("commit", "-qm", "note");
    writeFileSync(join(dir, "note.md"), after);
    const out = git("diff", "--word-diff=plain", "--unified=0", "note.md");
    return {
      removed: [...out.matchAll(/\[-([\s\S]*?)-\]/g)].map((m) => m[1]),
      added: [...out.matchAll(/\{\+([\s\S]*?)\+\}/g)].map((m) => m[1]),
    };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

type Shown = { id: string; type: string; depth: number; text: string };

/** The first item shown with its wrapped line as a paragraph inside it: the item and that paragraph. */
function wrappedItem(blocks: Shown[]): [Shown, Shown] {
  for (let i = 0; i + 1 < blocks.length; i++) {
    const [item, next] = [blocks[i], blocks[i + 1]];
    if (item.type === "bulletListItem" && item.text !== "" && next.depth === item.depth + 1 && next.type === "paragraph") return [item, next];
  }
  throw new Error("no wrapped list item");
}

const EDITS: Array<[string, string, (page: Page, blocks: Shown[]) => Promise<void>, { removed: string[]; added: string[] }]> = [
  ["typing at the end of a wrapped item's first line", "unified-readme.md", (p, b) => typeAtEnd(p, wrappedItem(b)[0].id, " typed"), { removed: [], added: ["typed"] }],
  ["typing at the end of a wrapped item's first line", "yjs-readme.md", (p, b) => typeAtEnd(p, wrappedItem(b)[0].id, " typed"), { removed: [], added: ["typed"] }],
  [
    "Enter after a wrapped line, then typing",
    "mdast-util-to-hast-readme.md",
    async (p, b) => {
      await typeAtEnd(p, wrappedItem(b)[1].id, "");
      await p.keyboard.press("Enter");
      await p.keyboard.type("typed");
    },
    { removed: [], added: ["typed"] },
  ],
  [
    "ticking a task",
    "cytoscape-pr-template.md",
    async (p, b) => {
      const task = b.find((x) => x.type === "checkListItem")!;
      await p.locator(`.bn-block-outer[data-id="${task.id}"] input[type=checkbox]`).first().click();
    },
    { removed: ["[ ]"], added: ["[x]"] },
  ],
];

for (const [what, name, edit, want] of EDITS)
  test(`${what} in ${name} changes the file by that alone`, async ({ page }) => {
    test.setTimeout(120_000 * ROOM);
    const errors: string[] = [];
    await open(page, errors);
    const { body } = splitFrontMatter(readFileSync(join(fixtures, name), "utf8"));
    await page.evaluate((b) => window.Roundtrip.open(b), body);
    await edit(page, await page.evaluate(() => window.Roundtrip.shownBlocks()));
    const saves = await page.evaluate(() => window.Roundtrip.flush());
    expect(saves.length).toBe(1);
    expect(wordDiff(body, saves[0].markdown)).toEqual(want);
    expect(errors).toEqual([]);
  });
