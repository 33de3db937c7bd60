// The workbook, Word and presentation viewers in a real page, each file read from disk through the
// real local bridge: a workbook's sheets, spans, formats, colours and large-sheet note; a legacy
// .xls offered for download; a Word document whose javascript: link renders inert; a presentation's
// slides in number order with their pictures; crafted archives (declared small, inflating to
// 256 MB) answered with each viewer's failure text while the page stays small.
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { expect, type Page, test } from "@playwright/test";
import ExcelJS from "exceljs";

import { craftZip, deflatedZeros, docxFixture, IMAGE_REL, pptxFixture, wLink, wPara } from "../../lib/viewers/testing";
import { type RunningBridge, startBridge } from "../bridge-program";
import { bundle } from "../bundle";
import { ROOM } from "./room";

type Harness = typeof import("../harness/office-viewers");
declare global {
  interface Window {
    Office: Harness;
    pwned?: number;
  }
}

const PNG = Buffer.from("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=", "base64");

let bridge: RunningBridge;
let folder: string;
let script: Promise<string>;

async function workbook(): Promise<Buffer> {
  const wb = new ExcelJS.Workbook();
  const sales = wb.addWorksheet("Sales");
  sales.addRow(["Region", "Q1", "Q2", "Share"]);
  sales.addRow(["North", 1234.5, 99, 0.256]);
  sales.addRow(["Total", null, null, 1]);
  sales.mergeCells("A3:C3");
  sales.getCell("B2").numFmt = "#,##0.00";
  sales.getCell("D2").numFmt = "0.0%";
  sales.getCell("A1").font = { bold: true, color: { argb: "FFC00000" } };
  sales.getCell("A1").fill = { type: "pattern", pattern: "solid", fgColor: { theme: 4, tint: 0.3999755851924192 } as unknown as ExcelJS.Color };
  const wide = wb.addWorksheet("Wide");
  for (let r = 1; r <= 40; r++) wide.addRow(Array.from({ length: 300 }, (_, c) => `${r}:${c + 1}`));
  return Buffer.from(await wb.xlsx.writeBuffer());
}

/** A sheet longer than the first rows shown, with a merge below them. */
async function longWorkbook(): Promise<Buffer> {
  const wb = new ExcelJS.Workbook();
  const ws = wb.addWorksheet("Long");
  for (let r = 1; r <= 1500; r++) ws.addRow([`row ${r}`, r * 2, `text ${r % 7}`]);
  ws.mergeCells("A1200:B1201");
  return Buffer.from(await wb.xlsx.writeBuffer());
}

test.beforeAll(async ({}, info) => {
  test.setTimeout(90_000 * ROOM);
  // the viewers' harness is bundled once per worker, before any case's own time starts
  script = bundle("e2e/harness/office-viewers.ts", "Office", { styles: true });
  folder = mkdtempSync(join(tmpdir(), "orvane-office-"));
  writeFileSync(join(folder, "book.xlsx"), await workbook());
  writeFileSync(join(folder, "long.xlsx"), await longWorkbook());
  // a legacy workbook: the compound-file signature, then anything
  writeFileSync(join(folder, "old.xls"), Buffer.concat([Buffer.from([0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1]), Buffer.alloc(2048, 7)]));
  writeFileSync(
    join(folder, "links.docx"),
    await docxFixture(wPara("Read the links below.") + wLink("rId1", "run me") + wLink("rId2", "the site"), [
      { id: "rId1", target: "javascript:window.pwned=1" },
      { id: "rId2", target: "https://example.com/page" },
    ]),
  );
  writeFileSync(join(folder, "empty.docx"), await docxFixture(""));
  writeFileSync(
    join(folder, "deck.pptx"),
    await pptxFixture(
      [
        { n: 10, paragraphs: [["Last"]] },
        { n: 2, paragraphs: [["Middle ", "slide"], ["with two paragraphs"]] },
        { n: 1, paragraphs: [["Welcome"]], rels: [[IMAGE_REL, "../media/image1.png"]] },
      ],
      { "image1.png": PNG },
    ),
  );
  writeFileSync(join(folder, "none.pptx"), await pptxFixture([]));
  const zeros = await deflatedZeros(256 * 1024 * 1024);
  for (const [name, part] of [
    ["bomb.docx", "word/document.xml"],
    ["bomb.pptx", "ppt/slides/slide1.xml"],
    ["bomb.xlsx", "xl/worksheets/sheet1.xml"],
  ]) {
    writeFileSync(join(folder, name), craftZip([{ name: part, data: zeros, method: 8, size: 4096 }]));
  }
  bridge = await startBridge([folder], [new URL(info.project.use.baseURL!).origin]);
  await script;
});

test.afterAll(async () => {
  await bridge?.stop();
  rmSync(folder, { recursive: true, force: true });
});

/** A page of the export's origin, connected to the bridge, with the viewers' harness and nothing else. */
async function open(page: Page, relPath: string): Promise<string[]> {
  const errors: string[] = [];
  const origin = new URL(test.info().project.use.baseURL!).origin;
  const bridgeOrigin = new URL(bridge.url).origin;
  // nothing leaves the machine; the page, fulfilled here rather than served from loopback, is let
  // reach the bridge on loopback
  await page.route(
    (url) => url.origin !== origin && url.origin !== bridgeOrigin,
    (route) => route.abort(),
  );
  await page.context().grantPermissions(["local-network-access"]);
  await page.route("**/office.html", (route) =>
    route.fulfill({ contentType: "text/html", body: "<!doctype html><html><head></head><body></body></html>" }),
  );
  await page.addInitScript((conn) => localStorage.setItem("orvane:bridge", conn), JSON.stringify({ url: bridge.url, token: bridge.token }));
  page.on("pageerror", (e) => errors.push(e.message));
  await page.goto("/office.html");
  await page.addScriptTag({ content: await script });
  await page.evaluate(([root, rel]) => window.Office.open(root, rel), [folder, relPath] as const);
  return errors;
}

test("a workbook shows its sheets as tabs, merged and formatted cells in colour, and the note for the sheet that was cut", async ({ page }) => {
  const errors = await open(page, "book.xlsx");
  await expect(page.locator(".orv-fv__note")).toHaveText("Large sheet (40×300) — showing the first 40 rows × 256 columns.");
  await expect(page.getByRole("tab")).toHaveText(["Sales", "Wide"]);
  const table = page.locator("table.orv-fv__table.orv-fv__table--xlsx");
  const rows = table.locator("tr");
  await expect(rows).toHaveCount(3);
  const cells = (i: number) => rows.nth(i).locator("th, td");
  await expect(cells(0)).toHaveText(["1", "Region", "Q1", "Q2", "Share"]);
  await expect(cells(1)).toHaveText(["2", "North", "1,234.50", "99", "25.6%"]);
  await expect(cells(2)).toHaveText(["3", "Total", "1"]);
  await expect(cells(2).nth(1)).toHaveAttribute("colspan", "3");
  const head = await cells(0)
    .nth(1)
    .evaluate((td) => {
      const s = getComputedStyle(td);
      return [s.backgroundColor, s.color, s.fontWeight];
    });
  expect(head).toEqual(["rgb(143, 170, 220)", "rgb(192, 0, 0)", "600"]);

  await page.getByRole("tab", { name: "Wide" }).click();
  await expect(page.getByRole("tab", { name: "Wide" })).toHaveAttribute("aria-selected", "true");
  await expect(rows).toHaveCount(40);
  await expect(rows.first().locator("td")).toHaveCount(256);
  await expect(rows.first().locator("td").last()).toHaveText("1:256");
  expect(errors).toEqual([]);
});

test("a long sheet shows its first rows, then every row once the whole workbook is read", async ({ page }) => {
  const errors = await open(page, "long.xlsx");
  const sheet = page.locator(".orv-fv__sheetrows");
  await expect(sheet.locator("tr").first().locator("th, td")).toHaveText(["1", "row 1", "2", "text 1"]);
  await expect(sheet).not.toHaveAttribute("aria-busy", "true");
  await expect(sheet.locator("tr")).toHaveCount(1500);
  await expect(sheet.locator("tr").nth(1199).locator("td").first()).toHaveAttribute("colspan", "2");
  await expect(sheet.locator("tr").last().locator("th, td")).toHaveText(["1500", "row 1500", "3000", "text 2"]);
  await expect(page.locator(".orv-fv__note")).toHaveCount(0);
  expect(errors).toEqual([]);
});

test("a legacy .xls can't be read and is offered for download under its name", async ({ page }) => {
  await open(page, "old.xls");
  const failed = page.locator(".orv-fv__failed");
  await expect(failed).toContainText("Could not read spreadsheet.");
  await expect(failed.locator(".orv-fv__failed-name")).toHaveText("old.xls");
  const link = failed.getByRole("link", { name: "⤓ Download" });
  const [download] = await Promise.all([page.waitForEvent("download"), link.click()]);
  expect(download.suggestedFilename()).toBe("old.xls");
});

test("a Word document's javascript: link renders inert and its web link opens outside with no opener", async ({ page }) => {
  const errors = await open(page, "links.docx");
  const doc = page.locator(".orv-fv__md");
  await expect(doc.locator("p").first()).toHaveText("Read the links below.");
  const inert = doc.locator("a", { hasText: "run me" });
  await expect(inert).toBeVisible();
  expect(await inert.getAttribute("href")).toBeNull();
  await expect(doc.locator('[href*="javascript" i]')).toHaveCount(0);
  const before = page.url();
  await inert.click();
  await page.waitForTimeout(200);
  expect(await page.evaluate(() => window.pwned)).toBeUndefined();
  expect(page.url()).toBe(before);
  const site = doc.getByRole("link", { name: "the site" });
  await expect(site).toHaveAttribute("href", "https://example.com/page");
  await expect(site).toHaveAttribute("target", "_blank");
  await expect(site).toHaveAttribute("rel", "noopener noreferrer");
  expect(errors).toEqual([]);
});

test("an empty Word document says so in italics", async ({ page }) => {
  await open(page, "empty.docx");
  await expect(page.locator(".orv-fv__md em")).toHaveText("(empty document)");
});

test("a presentation shows its slides in number order with their paragraphs and pictures", async ({ page }) => {
  const errors = await open(page, "deck.pptx");
  await expect(page.locator(".orv-fv__note")).toHaveText("Limited preview — text & images only (PPTX layout is not rendered).");
  const slides = page.locator(".orv-fv__slide");
  await expect(slides.locator(".orv-fv__slide-head")).toHaveText(["Slide 1", "Slide 2", "Slide 3"]);
  await expect(slides.locator(".orv-fv__slide-text")).toHaveText(["Welcome", "Middle slide\nwith two paragraphs", "Last"]);
  const picture = slides.first().getByRole("img", { name: "slide 1 image 1" });
  await expect(picture).toHaveAttribute("src", /^data:image\/png;base64,/);
  await expect.poll(() => picture.evaluate((img: HTMLImageElement) => img.naturalWidth)).toBe(1);
  expect(errors).toEqual([]);

  await page.evaluate(([root]) => window.Office.open(root, "none.pptx"), [folder] as const);
  await expect(page.locator(".orv-fv__empty")).toHaveText("No slides found.");
});

test("crafted archives that declare 4 kB and inflate to 256 MB show each viewer's failure text", async ({ page }) => {
  const errors = await open(page, "bomb.docx");
  await expect(page.locator(".orv-fv__empty")).toHaveText("Could not read document.");
  await page.evaluate(([root]) => window.Office.open(root, "bomb.pptx"), [folder] as const);
  await expect(page.locator(".orv-fv__empty")).toHaveText("Could not read presentation.");
  await page.evaluate(([root]) => window.Office.open(root, "bomb.xlsx"), [folder] as const);
  await expect(page.locator(".orv-fv__failed-message")).toHaveText("Could not read spreadsheet.");
  // the page kept well under the 256 MB each of them inflates to
  const heap = await page.evaluate(() => (performance as unknown as { memory: { usedJSHeapSize: number } }).memory.usedJSHeapSize);
  expect(heap).toBeLessThan(100 * 1024 * 1024);
  expect(errors).toEqual([]);
});
