// Workspace files in their viewers, in the real page over the real local bridge: a picture, a link
// file framing a page of a fake site, a table edited in its Edit tab and read back from disk, and
// audio and video that the browser can play; and one file of every other kind opened in its tab,
// each showing its content (the kinds' own page tests go further through harnesses).
import { createServer, type Server } from "node:http";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { crc32, deflateSync } from "node:zlib";

import { type Browser, expect, type Page, test } from "@playwright/test";
import ExcelJS from "exceljs";

import { docxFixture, pptxFixture, wPara } from "../../lib/viewers/testing";
import { type RunningBridge, startBridge } from "../bridge-program";
import { buildPdf } from "../pdf-fixture.mjs";
import { seedWorkspace } from "./seed";

let bridge: RunningBridge;
let folder: string;
let site: Server;
let appOrigin: string;

const CSV = 'name,qty\n"pear, ripe",5\nApple,3\n';

/** A PNG of `w` × `h` pixels of one colour. */
function png(w: number, h: number): Buffer {
  const chunk = (type: string, data: Buffer) => {
    const body = Buffer.concat([Buffer.from(type, "ascii"), data]);
    const out = Buffer.alloc(body.length + 8);
    out.writeUInt32BE(data.length, 0);
    body.copy(out, 4);
    out.writeUInt32BE(crc32(body), body.length + 4);
    return out;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(w, 0);
  header.writeUInt32BE(h, 4);
  header.set([8, 2, 0, 0, 0], 8);
  const row = Buffer.concat([Buffer.from([0]), Buffer.alloc(w * 3, 0x4a)]);
  const pixels = deflateSync(Buffer.concat(Array.from({ length: h }, () => row)));
  return Buffer.concat([Buffer.from("89504e470d0a1a0a", "hex"), chunk("IHDR", header), chunk("IDAT", pixels), chunk("IEND", Buffer.alloc(0))]);
}

/** Half a second of a 440 Hz tone as 16-bit mono WAV. */
function wav(): Buffer {
  const rate = 8000;
  const samples = rate / 2;
  const out = Buffer.alloc(44 + samples * 2);
  out.write("RIFF", 0);
  out.writeUInt32LE(36 + samples * 2, 4);
  out.write("WAVEfmt ", 8);
  out.writeUInt32LE(16, 16);
  out.writeUInt16LE(1, 20);
  out.writeUInt16LE(1, 22);
  out.writeUInt32LE(rate, 24);
  out.writeUInt32LE(rate * 2, 28);
  out.writeUInt16LE(2, 32);
  out.writeUInt16LE(16, 34);
  out.write("data", 36);
  out.writeUInt32LE(samples * 2, 40);
  for (let i = 0; i < samples; i++) out.writeInt16LE(Math.round(8000 * Math.sin((2 * Math.PI * 440 * i) / rate)), 44 + i * 2);
  return out;
}

/** A short WebM video of 64 × 48 pixels, recorded by the browser from a canvas. */
async function webmVideo(browser: Browser): Promise<Buffer> {
  const page = await browser.newPage();
  const base64 = await page.evaluate(async () => {
    const canvas = document.createElement("canvas");
    canvas.width = 64;
    canvas.height = 48;
    const g = canvas.getContext("2d")!;
    const recorder = new MediaRecorder(canvas.captureStream(15), { mimeType: "video/webm;codecs=vp8" });
    const parts: Blob[] = [];
    recorder.ondataavailable = (e) => parts.push(e.data);
    const stopped = new Promise((resolve) => (recorder.onstop = resolve));
    recorder.start();
    for (let i = 0; i < 12; i++) {
      g.fillStyle = `hsl(${i * 30}, 80%, 50%)`;
      g.fillRect(0, 0, 64, 48);
      await new Promise((r) => setTimeout(r, 50));
    }
    recorder.stop();
    await stopped;
    const bytes = new Uint8Array(await new Blob(parts).arrayBuffer());
    let text = "";
    for (const b of bytes) text += String.fromCharCode(b);
    return btoa(text);
  });
  await page.close();
  return Buffer.from(base64, "base64");
}

test.beforeAll(async ({ browser }, info) => {
  appOrigin = new URL(info.project.use.baseURL!).origin;
  site = createServer((_req, res) =>
    res.writeHead(200, { "Content-Type": "text/html" }).end("<!doctype html><title>Fake</title><h1>Framed page</h1>"),
  );
  await new Promise<void>((resolve) => site.listen(0, "127.0.0.1", resolve));
  const siteUrl = `http://127.0.0.1:${(site.address() as { port: number }).port}/page`;

  folder = mkdtempSync(join(tmpdir(), "orvane-viewers-"));
  writeFileSync(join(folder, "Welcome.md"), "Hello\n");
  writeFileSync(join(folder, "photo.png"), png(30, 20));
  writeFileSync(
    join(folder, "logo.svg"),
    '<svg xmlns="http://www.w3.org/2000/svg" width="40" height="24"><rect width="40" height="24" fill="#e33"/></svg>\n',
  );
  writeFileSync(join(folder, "site.lnk"), `${JSON.stringify({ url: siteUrl, title: "Fake site" }, null, 2)}\n`);
  writeFileSync(join(folder, "own.lnk"), `${appOrigin}/\n`);
  writeFileSync(join(folder, "data.csv"), CSV);
  writeFileSync(join(folder, "split.csv"), CSV);
  mkdirSync(join(folder, "Logs"));
  writeFileSync(join(folder, "Logs", "day.txt"), "Day one\n");
  writeFileSync(join(folder, "Logs", "taken.txt"), "Another\n");
  writeFileSync(join(folder, "tone.wav"), wav());
  writeFileSync(join(folder, "clip.mkv"), await webmVideo(browser));
  writeFileSync(join(folder, "paper.pdf"), buildPdf({ pages: [{ lines: ["Quarterly paper"] }] }));
  writeFileSync(join(folder, "main.ts"), 'export const greeting = "hello from code";\n');
  writeFileSync(join(folder, "Notes.md"), "# Heading\n\nA note read in the other pane.\n");
  const book = new ExcelJS.Workbook();
  book.addWorksheet("Sheet").addRow(["Cell text", 42]);
  writeFileSync(join(folder, "book.xlsx"), Buffer.from(await book.xlsx.writeBuffer()));
  writeFileSync(join(folder, "letter.docx"), await docxFixture(wPara("Dear reader")));
  writeFileSync(join(folder, "deck.pptx"), await pptxFixture([{ n: 1, paragraphs: [["Opening slide"]] }]));
  writeFileSync(
    join(folder, "board.canvas"),
    JSON.stringify({ nodes: [{ id: "a", type: "text", text: "Board idea", x: 0, y: 0, width: 200, height: 80 }], edges: [] }),
  );
  writeFileSync(join(folder, "page.html"), "<!doctype html><p>Static page text</p><script>document.title = 'ran'</script>\n");
  bridge = await startBridge([folder], [appOrigin]);
});

test.afterAll(async () => {
  await bridge?.stop();
  await new Promise((resolve) => site?.close(resolve));
  rmSync(folder, { recursive: true, force: true });
});

async function open(page: Page, tabs: string[]): Promise<string[]> {
  const errors: string[] = [];
  page.on("pageerror", (e) => errors.push(e.message));
  // with no stored panes the pane shows the last tab
  await seedWorkspace(page, bridge, folder, { tabs, active: tabs[tabs.length - 1] });
  await page.goto("/");
  await expect(page.locator("main.orv-main .orv-tabs")).toBeVisible();
  return errors;
}

const docTab = (page: Page, name: string) => page.locator(".orv-tab", { has: page.locator(".orv-tab__name", { hasText: name }) });
const viewer = (page: Page) => page.locator(".orv-split__cell[data-active] .orv-fv");

test.describe("the frame's kinds: pictures, link files, tables, audio and video", () => {
  test("a picture, a link file, audio and video each show their content", async ({ page }) => {
    const errors = await open(page, ["photo.png", "logo.svg", "site.lnk", "tone.wav", "clip.mkv"]);

    for (const [name, width] of [
      ["photo.png", 30],
      ["logo.svg", 40],
    ] as const) {
      await docTab(page, name).click();
      const img = viewer(page).locator("img.orv-fv__img");
      await expect(img).toHaveAttribute("alt", name);
      await expect(img).toHaveAttribute("src", /^blob:/);
      await expect.poll(() => img.evaluate((el: HTMLImageElement) => el.complete && el.naturalWidth)).toBe(width);
      await expect(viewer(page)).toHaveAttribute("data-print-kind", "image");
    }

    await docTab(page, "site.lnk").click();
    await expect(viewer(page).locator(".orv-fv__weburl")).toHaveText(/^http:\/\/127\.0\.0\.1:\d+\/page$/);
    const frame = viewer(page).locator("iframe.orv-fv__frame");
    await expect(frame).toHaveAttribute("title", "Fake site");
    await expect(frame).toHaveAttribute("sandbox", "allow-scripts allow-same-origin allow-forms allow-popups allow-popups-to-escape-sandbox");
    await expect(frame).toHaveAttribute("referrerpolicy", "strict-origin-when-cross-origin");
    await expect(page.frameLocator(".orv-split__cell[data-active] iframe.orv-fv__frame").locator("h1")).toHaveText("Framed page");

    await docTab(page, "tone.wav").click();
    await expect(viewer(page).locator(".orv-fv__medianame")).toHaveText("tone.wav");
    const audio = viewer(page).locator("audio.orv-fv__audio");
    await expect.poll(() => audio.evaluate((el: HTMLAudioElement) => (el.readyState >= 1 ? Math.round(el.duration * 10) / 10 : -1))).toBe(0.5);

    await docTab(page, "clip.mkv").click();
    const video = viewer(page).locator("video.orv-fv__video");
    await expect
      .poll(() => video.evaluate((el: HTMLVideoElement) => (el.readyState >= 1 ? [el.videoWidth, el.videoHeight] : null)))
      .toEqual([64, 48]);
    expect(errors).toEqual([]);
  });

  test("a link to the page's own origin is framed without that origin", async ({ page }) => {
    const errors = await open(page, ["own.lnk"]);
    const frame = viewer(page).locator("iframe.orv-fv__frame");
    await expect(frame).toHaveAttribute("src", `${appOrigin}/`);
    await expect(frame).toHaveAttribute("sandbox", "allow-scripts allow-forms allow-popups allow-popups-to-escape-sandbox");
    // the framed copy of the app cannot reach the app's storage
    await expect
      .poll(() =>
        page.evaluate(() => {
          const el = document.querySelector<HTMLIFrameElement>(".orv-fv__frame");
          try {
            return el?.contentWindow?.localStorage ? "reachable" : "not loaded";
          } catch {
            return "blocked";
          }
        }),
      )
      .toBe("blocked");
    // the framed copy's own scripts fail where they reach for the app's storage
    expect(errors.filter((e) => !e.includes("The document is sandboxed and lacks the 'allow-same-origin' flag"))).toEqual([]);
  });

  test("a table edited in its Edit tab is on disk 800 ms after the last key, and the table shows it", async ({ page }) => {
    const errors = await open(page, ["data.csv"]);
    const table = viewer(page).locator("table.orv-fv__table");
    await expect(table.locator("tr")).toHaveText(["#nameqty", "1pear, ripe5", "2Apple3"]);

    await viewer(page).getByRole("tab", { name: "Edit" }).click();
    const area = viewer(page).locator("textarea.orv-fv__csvedit");
    await expect(area).toHaveValue(CSV);
    await area.click();
    await page.keyboard.press("Control+End");
    await page.keyboard.type("Kiwi,7\n");
    const typed = Date.now();
    expect(readFileSync(join(folder, "data.csv"), "utf8")).toBe(CSV);
    await expect.poll(() => readFileSync(join(folder, "data.csv"), "utf8"), { timeout: 5_000 }).toBe(`${CSV}Kiwi,7\n`);
    expect(Date.now() - typed).toBeGreaterThanOrEqual(800);
    // typing on after the save (and the host's reading of the file again) loses nothing
    await page.keyboard.type("Fig,1\n");
    await expect.poll(() => readFileSync(join(folder, "data.csv"), "utf8"), { timeout: 5_000 }).toBe(`${CSV}Kiwi,7\nFig,1\n`);
    await expect(area).toHaveValue(`${CSV}Kiwi,7\nFig,1\n`);

    await viewer(page).getByRole("tab", { name: "Table" }).click();
    await expect(table.locator("tr").last()).toHaveText("4Fig1");
    await page.reload();
    await expect(viewer(page).locator("table.orv-fv__table tr")).toHaveCount(5);
    expect(errors).toEqual([]);
  });

  test("a text file is renamed through its title in its folder; a name that is taken is refused", async ({ page }) => {
    const errors = await open(page, ["Logs/day.txt"]);
    const title = viewer(page).getByRole("textbox", { name: "File title" });
    await expect(title).toHaveValue("day");
    await title.fill("taken");
    await title.press("Enter");
    await expect(title).toHaveValue("day");
    expect(readFileSync(join(folder, "Logs", "taken.txt"), "utf8")).toBe("Another\n");

    await title.fill("Week: one");
    await title.press("Enter");
    await expect(docTab(page, "Week one.txt")).toHaveAttribute("aria-selected", "true");
    await expect(viewer(page).getByRole("textbox", { name: "File title" })).toHaveValue("Week one");
    expect(existsSync(join(folder, "Logs", "day.txt"))).toBe(false);
    expect(readFileSync(join(folder, "Logs", "Week one.txt"), "utf8")).toBe("Day one\n");
    await expect(page.locator(".orv-tab .orv-tab__name")).toHaveText(["Week one.txt"]);
    expect(errors).toEqual([]);
  });

  test("only the focused pane edits a table; the other shows it read-only", async ({ page }) => {
    const errors = await open(page, ["photo.png", "split.csv"]);
    const cells = page.locator(".orv-split__cell");
    await expect(cells.first().getByRole("tab", { name: "Edit" })).toBeVisible();
    await cells.first().click();
    await page.keyboard.press("Control+d");
    await expect(cells).toHaveCount(2);
    await cells.nth(1).locator(".orv-split__pickcard", { hasText: "split.csv" }).click();
    await expect(cells.nth(1).getByRole("tab", { name: "Edit" })).toBeVisible();
    await expect(cells.nth(0).locator("table.orv-fv__table")).toBeVisible();
    await expect(cells.nth(0).getByRole("tab")).toHaveCount(0);
    await cells.nth(0).locator(".orv-fv__body").click();
    await expect(cells.nth(0).getByRole("tab", { name: "Edit" })).toBeVisible();
    await expect(cells.nth(1).getByRole("tab")).toHaveCount(0);
    expect(errors).toEqual([]);
  });
});

test.describe("every other kind in its tab", () => {
  const cell = (page: Page) => page.locator(".orv-split__cell[data-active]");
  const CASES: [string, (page: Page) => Promise<void>][] = [
    ["paper.pdf", (page) => expect(viewer(page).locator(".textLayer").first()).toContainText("Quarterly paper", { timeout: 15_000 })],
    ["main.ts", (page) => expect(viewer(page).locator(".cm-content")).toHaveText('export const greeting = "hello from code";')],
    ["book.xlsx", (page) => expect(viewer(page).locator(".orv-fv__table--xlsx td").first()).toHaveText("Cell text")],
    ["letter.docx", (page) => expect(viewer(page).locator(".orv-fv__docx")).toHaveText("Dear reader")],
    ["deck.pptx", (page) => expect(viewer(page).locator(".orv-fv__slide-text")).toHaveText("Opening slide")],
    ["board.canvas", (page) => expect(cell(page).locator(".orv-cnode__text")).toHaveText("Board idea")],
    [
      "page.html",
      async (page) => {
        // off the desktop there is no preview address: the page shows with no scripts at all
        const frame = viewer(page).locator("iframe.orv-fv__html");
        await expect(frame).toHaveAttribute("sandbox", "");
        const inner = page.frameLocator(".orv-split__cell[data-active] iframe.orv-fv__html");
        await expect(inner.locator("p")).toHaveText("Static page text");
        expect(await inner.locator("title").count()).toBe(0);
      },
    ],
  ];

  test("a PDF, code, a workbook, Word, a presentation, a canvas and an HTML page each show their content", async ({ page }) => {
    const errors = await open(
      page,
      CASES.map(([name]) => name),
    );
    for (const [name, shows] of CASES) {
      await docTab(page, name).click();
      await expect(docTab(page, name)).toHaveAttribute("aria-selected", "true");
      await shows(page);
    }
    expect(errors).toEqual([]);
  });

  test("a note in the pane that is not focused is shown rendered", async ({ page }) => {
    const errors = await open(page, ["Notes.md", "photo.png"]);
    const cells = page.locator(".orv-split__cell");
    await cells.first().click();
    await page.keyboard.press("Control+d");
    await expect(cells).toHaveCount(2);
    await cells.nth(1).locator(".orv-split__pickcard", { hasText: "Notes" }).click();
    await cells.nth(0).click();
    await expect(cells.nth(0)).toHaveAttribute("data-active", "true");
    const note = cells.nth(1).locator(".orv-doc--readonly .orv-fv__md");
    await expect(note.locator("h1", { hasText: "Heading" })).toBeVisible();
    await expect(note.locator("p", { hasText: "A note read in the other pane." })).toBeVisible();
    expect(errors).toEqual([]);
  });
});
