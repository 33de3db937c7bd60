// The PDF viewer in headless Chromium over files read through the real bridge: a PDF's pages are
// drawn by pdf.js in its own worker, loaded from the export's origin, with each page's text in the
// text layer over the drawing (selectable, and there for the find bar on pages not yet scrolled
// to); pages far from the view wait as placeholders of their size; a file pdf.js can't open is
// offered for download under its name.
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

import { expect, type Page, test } from "@playwright/test";

import { type RunningBridge, startBridge } from "../bridge-program";
import { bundle } from "../bundle";
import { buildPdf, noisyPicture } from "../pdf-fixture.mjs";

type Harness = typeof import("../harness/pdf-viewer");
declare global {
  interface Window {
    PdfHarness: Harness;
  }
}

let bridge: RunningBridge;
let folder: string;
let root: string;
let script: string;

const PAGES = 40;

test.beforeAll(async ({}, info) => {
  folder = mkdtempSync(join(tmpdir(), "orvane-pages-pdf-"));
  writeFileSync(
    join(folder, "Report.pdf"),
    buildPdf({
      pages: Array.from({ length: PAGES }, (_, i) =>
        i === 0
          ? { lines: ["Quarterly report (draft)", "Revenue grew by 12 percent."], image: 0 }
          : { lines: [`Page ${i + 1} holds the word marmalade${i + 1}.`] },
      ),
      images: [noisyPicture(240, 120)],
    }),
  );
  // 3 MB: a picture of its own on every page
  writeFileSync(
    join(folder, "Album.pdf"),
    buildPdf({
      pages: Array.from({ length: PAGES }, (_, i) => ({ lines: [`Album page ${i + 1}`], image: i })),
      images: Array.from({ length: PAGES }, (_, i) => noisyPicture(240, 120, i + 1)),
    }),
  );
  writeFileSync(join(folder, "Broken.pdf"), "%PDF-1.7\nthis is not a PDF at all\n");
  bridge = await startBridge([folder], [new URL(info.project.use.baseURL!).origin]);
  script = await bundle("e2e/harness/pdf-viewer.ts", "PdfHarness");
});

test.afterAll(async () => {
  await bridge?.stop();
  rmSync(folder, { recursive: true, force: true });
});

async function open(page: Page, errors: string[]): Promise<void> {
  page.on("pageerror", (e) => errors.push(e.message));
  page.on("console", (m) => {
    if (m.type() === "error" || m.type() === "warning") errors.push(m.text());
  });
  await page.addInitScript((conn) => localStorage.setItem("orvane:bridge", conn), JSON.stringify({ url: bridge.url, token: bridge.token }));
  await page.goto("/");
  await page.addScriptTag({ content: script });
  // the viewer's styles come with its bundle in the application; the harness bundle leaves them out
  await page.addStyleTag({ path: fileURLToPath(new URL("../../components/viewers/pdf/pdf.css", import.meta.url)) });
  root = await page.evaluate(
    async ({ url, token }) => {
      const res = await fetch(`${url}/api/fs/roots`, { headers: { Authorization: `Bearer ${token}` } });
      return ((await res.json()) as { roots: { path: string }[] }).roots[0].path;
    },
    { url: bridge.url, token: bridge.token },
  );
}

test("a PDF shows its pages drawn, with their text in the text layer", async ({ page }) => {
  const errors: string[] = [];
  await open(page, errors);
  await page.evaluate((r) => window.PdfHarness.open(r, "Report.pdf"), root);

  const first = page.locator('.orv-fv__pdf-page[data-page="1"]');
  await expect(first.locator(".textLayer")).toContainText("Quarterly report (draft)");
  await expect(first.locator(".textLayer")).toContainText("Revenue grew by 12 percent.");
  const ink = await page.evaluate(() => window.PdfHarness.inked(1));
  expect(ink.inked).toBeGreaterThan(5000);
  // pdf.js ran in its own worker, loaded from the export (it would fall back to the page's thread)
  expect(await page.evaluate(() => window.PdfHarness.workerThread())).toBe(true);

  // The text lies over the drawing: the first line's span sits near the page's top left.
  const [pageBox, lineBox] = await Promise.all([first.boundingBox(), first.locator(".textLayer span", { hasText: "Quarterly" }).boundingBox()]);
  expect(ink.width).toBe(Math.floor(pageBox!.width)); // one canvas pixel a CSS pixel at this screen's ratio
  const scale = pageBox!.width / 612;
  expect(Math.abs(lineBox!.x - pageBox!.x - 72 * scale)).toBeLessThan(4);
  expect(Math.abs(lineBox!.y - pageBox!.y - 72 * scale)).toBeLessThan(14 * scale);

  // Selecting the line by dragging across it selects its text.
  await page.mouse.move(lineBox!.x + 2, lineBox!.y + lineBox!.height / 2);
  await page.mouse.down();
  await page.mouse.move(lineBox!.x + lineBox!.width - 2, lineBox!.y + lineBox!.height / 2, { steps: 5 });
  await page.mouse.up();
  expect(await page.evaluate(() => getSelection()!.toString())).toMatch(/^Quarterly report \(draft/);

  // Every page is there at its size; only those near the view are drawn, while the text of the
  // last page arrives without scrolling to it.
  await expect(page.locator(".orv-fv__pdf-page")).toHaveCount(PAGES);
  await expect(page.locator(`.orv-fv__pdf-page[data-page="${PAGES}"] .textLayer`)).toContainText(`marmalade${PAGES}`, { timeout: 15_000 });
  const drawn = await page.locator(".orv-fv__pdf-page[data-drawn]").count();
  expect(drawn).toBeGreaterThanOrEqual(1);
  expect(drawn).toBeLessThan(6);
  const last = await page.locator(`.orv-fv__pdf-page[data-page="${PAGES}"]`).boundingBox();
  expect(last!.width).toBeCloseTo(pageBox!.width, 0);
  expect(last!.height).toBeCloseTo(pageBox!.height, 0);

  // A narrower pane shows the pages narrower, page 1 drawn anew at its new size.
  await page.locator(".orv-fv__pdf").evaluate((box) => (box.parentElement!.style.width = "600px"));
  await expect.poll(async () => (await first.boundingBox())!.width).toBeLessThan(600 - 20);
  const narrow = (await first.boundingBox())!;
  expect(narrow.height / narrow.width).toBeCloseTo(792 / 612, 2);
  await expect.poll(() => page.evaluate(() => window.PdfHarness.inked(1).width)).toBe(Math.floor(narrow.width));

  // Scrolled to the end, the last page is drawn and the first let go.
  await page.locator(".orv-fv__pdf").evaluate((box) => box.scrollTo(0, box.scrollHeight));
  await expect(page.locator(`.orv-fv__pdf-page[data-page="${PAGES}"][data-drawn]`)).toHaveCount(1);
  await expect(page.locator('.orv-fv__pdf-page[data-page="1"][data-drawn]')).toHaveCount(0);
  expect(await page.evaluate((n) => window.PdfHarness.inked(n).inked, PAGES)).toBeGreaterThan(500);

  await page.evaluate(() => window.PdfHarness.unmount());
  expect(errors).toEqual([]);
});

test("a large PDF's first page is drawn from the parts of the file it needs, read through the bridge", async ({ page }) => {
  const errors: string[] = [];
  await open(page, errors);
  const timing = await page.evaluate((r) => window.PdfHarness.open(r, "Album.pdf"), root);
  await expect(page.locator('.orv-fv__pdf-page[data-page="1"] .textLayer')).toContainText("Album page 1");
  expect(timing.reads).toBeGreaterThan(1);
  expect(timing.bytes).toBeLessThan(1_000_000);
  await page.evaluate(() => window.PdfHarness.unmount());
  expect(errors).toEqual([]);
});

test("a file pdf.js can't open is offered for download under its name", async ({ page }) => {
  const errors: string[] = [];
  await open(page, errors);
  await page.evaluate((r) => window.PdfHarness.mount(r, "Broken.pdf"), root);
  await expect(page.getByText("No in-app preview for this file type.")).toBeVisible();
  const link = page.locator("a.orv-fv__download");
  await expect(link).toHaveText("⤓ Download");
  await expect(link).toHaveAttribute("download", "Broken.pdf");
  const [download] = await Promise.all([page.waitForEvent("download"), link.click()]);
  expect(download.suggestedFilename()).toBe("Broken.pdf");
  expect(await page.locator(".orv-fv__pdf").count()).toBe(0);
});
