// A save that fails keeps what was typed, over the real local bridge with the workspace on a
// 2 MB tmpfs that the test fills (so that the back end's write really fails with ENOSPC): the
// editor's banner shows the back end's text with "Retry", the tab is marked, closing it asks,
// and once the disk has room the text reaches the file without a keystroke; a reload before
// that restores the typing with its notice. Needs root (mount); the suite is skipped otherwise.
import { execFileSync } from "node:child_process";
import { closeSync, mkdtempSync, openSync, readFileSync, rmSync, unlinkSync, writeFileSync, writeSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { expect, type Page, test } from "@playwright/test";

import { openOverBridge, type RunningBridge, startBridge } from "../bridge-program";

let bridge: RunningBridge;
let folder: string;
let mounted = false;

const canMount = process.getuid?.() === 0;
test.skip(!canMount, "mounting the small tmpfs needs root");
// the tests share the one small disk
test.describe.configure({ mode: "serial" });

test.beforeAll(async ({}, info) => {
  folder = mkdtempSync(join(tmpdir(), "orvane-save-failure-"));
  execFileSync("mount", ["-t", "tmpfs", "-o", "size=2m", "tmpfs", folder]);
  mounted = true;
  bridge = await startBridge([folder], [new URL(info.project.use.baseURL!).origin]);
});

test.afterAll(async () => {
  await bridge?.stop();
  if (mounted) execFileSync("umount", [folder]);
  rmSync(folder, { recursive: true, force: true });
});

const FILLER = () => join(folder, "filler.bin");

/** Fills the disk: writes until the file system answers ENOSPC. */
function fillDisk() {
  const fd = openSync(FILLER(), "w");
  const chunk = Buffer.alloc(64 * 1024, 1);
  try {
    for (;;) writeSync(fd, chunk);
  } catch (e) {
    if ((e as NodeJS.ErrnoException).code !== "ENOSPC") throw e;
  } finally {
    closeSync(fd);
  }
  // the last pages too: a note's few bytes must not fit
  const fd2 = openSync(FILLER(), "a");
  try {
    for (;;) writeSync(fd2, Buffer.alloc(512, 1));
  } catch (e) {
    if ((e as NodeJS.ErrnoException).code !== "ENOSPC") throw e;
  } finally {
    closeSync(fd2);
  }
}

const freeDisk = () => unlinkSync(FILLER());

const open = (page: Page, tabs: string[]) => openOverBridge(page, bridge, folder, tabs);

const body = (page: Page) => page.locator(".orv-editor .bn-editor[contenteditable=true]");
const onDisk = (name: string) => readFileSync(join(folder, name), "utf8");
const tab = (page: Page, name: string) => page.locator(".orv-tab", { has: page.locator(".orv-tab__name", { hasText: name }) });
const failedBanner = (page: Page) => page.locator(".orv-main__banner--error");

async function typeAtEnd(page: Page, text: string) {
  await body(page).locator(".bn-inline-content").last().click();
  await page.keyboard.press("End");
  await page.keyboard.type(text);
}

test.afterEach(() => {
  rmSync(FILLER(), { force: true });
});

test("on a full disk the typing stays, marked and explained; freed, it reaches the file without a keystroke", async ({ page }) => {
  writeFileSync(join(folder, "Full.md"), "Start line\n");
  await open(page, ["Full.md"]);
  await expect(body(page)).toContainText("Start line");
  await typeAtEnd(page, " one");
  await expect.poll(() => onDisk("Full.md"), { timeout: 10_000 }).toContain("Start line one");

  fillDisk();
  await typeAtEnd(page, " two");
  await expect(failedBanner(page)).toContainText("No space left on device (os error 28)");
  await expect(failedBanner(page).getByRole("button", { name: "Retry" })).toBeVisible();
  await expect(tab(page, "Full")).toHaveClass(/orv-tab--unsaved-failed/);
  await expect(tab(page, "Full").getByRole("img", { name: "Unsaved changes" })).toBeVisible();
  expect(onDisk("Full.md")).not.toContain("two");

  // closing the tab asks; saying no keeps it open with its typing
  const asked: string[] = [];
  page.once("dialog", (d) => {
    asked.push(`${d.type()}: ${d.message()}`);
    void d.dismiss();
  });
  await tab(page, "Full").locator(".orv-tab__close").click();
  expect(asked).toEqual(["confirm: 'Full' has changes that are not saved yet. Close it anyway? They are kept and come back when you open the note again."]);
  await expect(tab(page, "Full")).toHaveCount(1);
  await expect(body(page)).toContainText("Start line one two");

  // "Retry" on a disk still full fails again, with the same text
  await failedBanner(page).getByRole("button", { name: "Retry" }).click();
  await expect(failedBanner(page)).toContainText("No space left on device");

  freeDisk();
  await expect.poll(() => onDisk("Full.md"), { timeout: 20_000 }).toContain("Start line one two");
  await expect(failedBanner(page)).toHaveCount(0);
  await expect(tab(page, "Full").locator(".orv-tab__unsaved")).toHaveCount(0);
});

test("a reload before the disk has room restores the typing with its notice, and it is saved once there is room", async ({ page }) => {
  writeFileSync(join(folder, "Crash.md"), "Kept line\n");
  await open(page, ["Crash.md"]);
  await expect(body(page)).toContainText("Kept line");
  await typeAtEnd(page, " a");
  await expect.poll(() => onDisk("Crash.md"), { timeout: 10_000 }).toContain("Kept line a");

  fillDisk();
  await typeAtEnd(page, " b");
  await expect(failedBanner(page)).toContainText("No space left on device");

  // leaving the page asks (the browser's own question) and the text is in the page's storage
  const asked: string[] = [];
  page.on("dialog", (d) => {
    asked.push(d.type());
    void d.accept();
  });
  await page.reload();
  expect(asked).toEqual(["beforeunload"]);
  await expect(page.locator(".orv-notice-toast")).toContainText("Unsaved changes to 'Crash' were restored.");
  await expect(body(page)).toContainText("Kept line a b");
  await expect(tab(page, "Crash")).toHaveClass(/orv-tab--unsaved/);
  expect(onDisk("Crash.md")).not.toContain("a b");

  freeDisk();
  await expect.poll(() => onDisk("Crash.md"), { timeout: 20_000 }).toContain("Kept line a b");
  await expect(tab(page, "Crash").locator(".orv-tab__unsaved")).toHaveCount(0);
  expect(await page.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith("orvane:unsaved-note:")))).toEqual([]);
});
