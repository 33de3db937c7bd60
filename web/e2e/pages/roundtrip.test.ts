// The note editor's round trip in a real page: every CommonMark example and every fixture note
// opens and reads back byte for byte and a flush writes nothing; one character typed with real
// keys at the end of the first plain paragraph saves a text that differs from the note only
// within that paragraph's lines and renders as the note did with that character; reopened from the blocks that save carried (as from the sidecar),
// the note reads back as saved.
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

import { expect, type Page, test } from "@playwright/test";
import { tests as examples } from "commonmark-spec";

import { splitFrontMatter } from "../../lib/workspace/testing";
import { open, typeAtEnd } from "../editor-page";
import { changedLines, outsideConstruct, renderedChange, summary } from "../line-changes";
import { EXPORTED_EDITS, NOT_BY_KEYS, STYLED_EDITS, TYPED_EDITS, type EditCase } from "../source-edits";
import { ROOM } from "./room";

const fixtures = fileURLToPath(new URL("../fixtures/markdown", import.meta.url));
const TYPED = "x";

/** The round trip of one body: what went wrong, if anything, and whether a paragraph was typed into. */
async function roundTrip(page: Page, body: string): Promise<{ problems: string[]; typed: boolean }> {
  const problems: string[] = [];
  const result = { problems, typed: false };
  const opened = await page.evaluate((b) => window.Roundtrip.open(b), body);
  if (opened.markdown !== body) problems.push(`read back changed, ${summary(changedLines(body, opened.markdown))}`);
  const unedited = await page.evaluate(() => window.Roundtrip.flush());
  if (unedited.length > 0) problems.push(`a flush without an edit saved, ${summary(changedLines(body, unedited[0].markdown))}`);
  if (!opened.paragraph) return result;
  result.typed = true;
  const { id, start, end } = opened.paragraph;
  await typeAtEnd(page, id, TYPED);
  const saves = await page.evaluate(() => window.Roundtrip.flush());
  if (saves.length !== unedited.length + 1) {
    problems.push(`${saves.length - unedited.length} saves after typing`);
    return result;
  }
  const saved = saves[saves.length - 1];
  const wrong = outsideConstruct(body, saved.markdown, start, end, TYPED);
  if (wrong) problems.push(wrong);
  const shown = renderedChange(body, saved.markdown, TYPED);
  if (shown) problems.push(shown);
  // Opened again from the saved blocks, as the sidecar gives them.
  const again = await page.evaluate(([md, blocks]) => window.Roundtrip.open(md, blocks), [saved.markdown, saved.blocks] as const);
  if (again.markdown !== saved.markdown)
    problems.push(`reopened from its blocks, read back changed, ${summary(changedLines(saved.markdown, again.markdown))}`);
  if ((await page.evaluate(() => window.Roundtrip.flush())).length > 0) problems.push("reopened from its blocks, a flush saved");
  return result;
}

const BATCHES = 12;
const size = Math.ceil(examples.length / BATCHES);
for (let b = 0; b < BATCHES; b++) {
  const batch = examples.slice(b * size, (b + 1) * size);
  test(`CommonMark examples ${batch[0].number}-${batch[batch.length - 1].number} round-trip`, async ({ page }) => {
    test.setTimeout(120_000 * ROOM);
    const errors: string[] = [];
    await open(page, errors);
    const failed: string[] = [];
    for (const example of batch) {
      const problems = await roundTrip(page, example.markdown.replace(/→/g, "\t")).then(
        (r) => r.problems,
        (e: Error) => [`threw ${e.message.split("\n")[0]}`],
      );
      for (const p of problems) failed.push(`example ${example.number} (${example.section}): ${p}`);
    }
    expect(failed).toEqual([]);
    expect(errors).toEqual([]);
  });
}

const notes = readdirSync(fixtures).filter((f) => f.endsWith(".md"));
for (const name of notes) {
  test(`fixture ${name} round-trips`, async ({ page }) => {
    // A long note is opened, saved, typed into and reopened several times: on a busy runner that
    // takes most of the default half minute.
    test.setTimeout(90_000 * ROOM);
    const errors: string[] = [];
    await open(page, errors);
    const { body } = splitFrontMatter(readFileSync(join(fixtures, name), "utf8"));
    // Every fixture has a plain paragraph to type into.
    expect(await roundTrip(page, body)).toEqual({ problems: [], typed: true });
    expect(errors).toEqual([]);
  });
}

test("an HTML table with merged cells opens as its source and saves unchanged", async ({ page }) => {
  // The harness is bundled for the first page of a worker.
  test.setTimeout(90_000 * ROOM);
  const errors: string[] = [];
  await open(page, errors);
  const body = readFileSync(join(fixtures, "merged-cells-table.md"), "utf8");
  const opened = await page.evaluate((b) => window.Roundtrip.open(b), body);
  expect(opened.raw).toBe(1);
  const raw = page.locator(".orv-raw .orv-raw__source");
  await expect(raw).toHaveText(body.slice(body.indexOf("<table>"), body.indexOf("</table>") + "</table>".length));
  await expect(page.locator(".bn-editor table")).toHaveCount(0);
  expect(opened.markdown).toBe(body);
  expect(await page.evaluate(() => window.Roundtrip.flush())).toEqual([]);
  expect(errors).toEqual([]);
});

test("edits made with real keys save each small note as the user wrote it", async ({ page }) => {
  test.setTimeout(120_000 * ROOM);
  const errors: string[] = [];
  await open(page, errors);
  const named = (cases: EditCase[], what: string) => cases.map(([name, ...rest]): EditCase => [`${name}, ${what}`, ...rest]);
  const cases = [...TYPED_EDITS, ...named(STYLED_EDITS, "a word's style changed"), ...named(EXPORTED_EDITS, "exported")];
  const wrong: string[] = [];
  for (const [name, markdown, edit, written] of cases) {
    if (NOT_BY_KEYS.has(name)) continue;
    await page.evaluate((b) => window.Roundtrip.open(b), markdown);
    if ("tick" in edit) {
      const id = await page.evaluate((n) => window.Roundtrip.blockHolding(n), edit.tick);
      await page.locator(`.bn-block-outer[data-id="${id}"] input[type=checkbox]`).first().click();
    } else if ("bold" in edit) {
      await page.evaluate((n) => window.Roundtrip.caretAfter(n, true), edit.bold);
      await page.keyboard.press("Control+b");
      if (edit.type) {
        await page.keyboard.press("ArrowRight");
        await page.keyboard.type(edit.type);
      }
    } else {
      await page.evaluate((n) => window.Roundtrip.caretAfter(n), edit.after);
      if ("type" in edit) await page.keyboard.type(edit.type);
      else for (let i = 0; i < edit.backspace; i++) await page.keyboard.press("Backspace");
    }
    const saves = await page.evaluate(() => window.Roundtrip.flush());
    const saved = saves.length === 1 ? saves[0].markdown : `${saves.length} saves`;
    if (saved !== written) wrong.push(`${name}: ${JSON.stringify(saved)}`);
  }
  expect(wrong).toEqual([]);
  expect(errors).toEqual([]);
});
