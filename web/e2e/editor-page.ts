// The note editor alone in a page of the export's origin, for page tests of what it writes: the
// harness of e2e/harness/editor-roundtrip.ts put into a page with the application's styles, and
// real keys typed at the end of a block.
import { readdirSync } from "node:fs";
import { fileURLToPath } from "node:url";

import { type Page, test } from "@playwright/test";

import { bundle } from "./bundle";

type Harness = typeof import("./harness/editor-roundtrip");
declare global {
  interface Window {
    Roundtrip: Harness;
  }
}

const chunks = fileURLToPath(new URL("../out/_next/static/chunks", import.meta.url));

let script: Promise<string> | null = null;

/** A page of the export's origin with the application's styles and the harness, nothing else. */
export async function open(page: Page, errors: string[]): Promise<void> {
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
export async function typeAtEnd(page: Page, id: string, text: string): Promise<void> {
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

export type Located = ReturnType<Page["locator"]>;

export async function placeCaret(page: Page, block: Located, content: Located): Promise<void> {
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

