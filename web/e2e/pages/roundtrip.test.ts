// The note editor's round trip in a real page: every CommonMark example and every fixture note
// opens and reads back byte for byte and a flush writes nothing; one character typed with real
// keys at the end of the first plain paragraph saves a text that differs from the note only
// within that paragraph's lines; reopened from the blocks that save carried (as from the sidecar),
// the note reads back as saved.
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

import { expect, type Page, test } from "@playwright/test";
import { tests as examples } from "commonmark-spec";

import { splitFrontMatter } from "../../lib/workspace/testing";
import { bundle } from "../bundle";
import { changedLines, outsideConstruct, summary } from "../line-changes";

type Harness = typeof import("../harness/editor-roundtrip");
declare global {
  interface Window {
    Roundtrip: Harness;
  }
}

const fixtures = fileURLToPath(new URL("../fixtures/markdown", import.meta.url));
const chunks = fileURLToPath(new URL("../../out/_next/static/chunks", import.meta.url));
const TYPED = "x";

let script: Promise<string> | null = null;

/** A page of the export's origin with the application's styles and the harness, nothing else. */
async function open(page: Page, errors: string[]): Promise<void> {
  script ??= bundle("e2e/harness/editor-roundtrip.ts", "Roundtrip");
  const origin = new URL(test.info().project.use.baseURL!).origin;
  // Images of the notes stay off the network.
  await page.route(
    (url) => url.origin !== origin,
    (route) => route.abort(),
  );
  const styles = readdirSync(chunks)
    .filter((f) => f.endsWith(".css"))
    .map((f) => `<link rel="stylesheet" href="/_next/static/chunks/${f}">`)
    .join("");
  await page.route("**/roundtrip.html", (route) =>
    route.fulfill({ contentType: "text/html", body: `<!doctype html><html><head>${styles}</head><body></body></html>` }),
  );
  page.on("pageerror", (e) => errors.push(e.message));
  page.on("popup", (p) => errors.push(`a page opened: ${p.url()}`));
  await page.goto("/roundtrip.html");
  await page.addScriptTag({ content: await script });
}

/** Clicks right of the last line of block `id`'s text and types at the line's end with real keys. */
async function typeAtEnd(page: Page, id: string, text: string): Promise<void> {
  const block = page.locator(`.bn-block-outer[data-id="${id}"] > .bn-block > .bn-block-content`);
  const content = block.locator(".bn-inline-content").first();
  // Pictures still loading above can move the line between finding it and clicking: try again.
  for (let attempt = 1; ; attempt++) {
    try {
      await placeCaret(page, block, content);
      break;
    } catch (e) {
      if (attempt === 3) throw e;
    }
  }
  await page.keyboard.press("End");
  await page.keyboard.type(text);
}

type Located = ReturnType<Page["locator"]>;

async function placeCaret(page: Page, block: Located, content: Located): Promise<void> {
  await block.scrollIntoViewIfNeeded();
  const at = await block.evaluate((el) => {
    const inline = el.querySelector(".bn-inline-content")!;
    const walker = document.createTreeWalker(inline, NodeFilter.SHOW_TEXT);
    let last: Text | null = null;
    for (let n = walker.nextNode(); n; n = walker.nextNode()) if ((n as Text).data !== "") last = n as Text;
    const box = el.getBoundingClientRect();
    let r = inline.getBoundingClientRect();
    if (last) {
      const range = document.createRange();
      range.setStart(last, last.data.length - 1);
      range.setEnd(last, last.data.length);
      const rects = range.getClientRects();
      r = rects[rects.length - 1] ?? range.getBoundingClientRect();
    }
    // Beside the last line, off its text (a click on a link opens it), within the block and the
    // window (a wide table before it can make the block wider than the window), where nothing
    // floats over the block (a table's handles).
    const y = r.top + r.height / 2;
    const xs = [r.right + 24, box.right - 4, window.innerWidth - 4, r.right + 2, r.right - 1].map((x) =>
      Math.min(x, box.right - 1, window.innerWidth - 1),
    );
    const x = xs.find((x) => {
      const hit = document.elementFromPoint(x, y);
      return !!hit && el.contains(hit) && !hit.closest("a");
    });
    return { x: x ?? xs[0], y };
  });
  await page.mouse.click(at.x, at.y);
  // The editor takes the caret a moment after the click; keys before that would go nowhere.
  await content.evaluate(
    (el) =>
      new Promise<void>((resolve, reject) => {
        const placed = () => {
          const s = getSelection();
          return !!s && s.rangeCount > 0 && el.contains(s.anchorNode);
        };
        let frames = 120;
        const check = () => {
          if (placed()) resolve();
          else if (--frames === 0) reject(new Error("the click did not put the caret in the paragraph"));
          else requestAnimationFrame(check);
        };
        check();
      }),
  );
}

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
    test.setTimeout(120_000);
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
    test.setTimeout(90_000);
    const errors: string[] = [];
    await open(page, errors);
    const { body } = splitFrontMatter(readFileSync(join(fixtures, name), "utf8"));
    // Every fixture has a plain paragraph to type into.
    expect(await roundTrip(page, body)).toEqual({ problems: [], typed: true });
    expect(errors).toEqual([]);
  });
}

test("an HTML table with merged cells opens as its source and saves unchanged", async ({ page }) => {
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
