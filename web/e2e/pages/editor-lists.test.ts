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
import { open, placeCaret, typeAtEnd } from "../editor-page";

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
  test.setTimeout(180_000);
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
