// The command palette and quick open in the real page over the real local bridge: Ctrl+K opens
// the palette and the next Ctrl+K closes it; Ctrl+O finds a note and a file by a fuzzy path and
// opens them in tabs.
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { expect, type Page, test } from "@playwright/test";

import { type RunningBridge, startBridge } from "../bridge-program";
import { seedWorkspace } from "./seed";

let bridge: RunningBridge;
let folder: string;

test.beforeAll(async ({}, info) => {
  folder = mkdtempSync(join(tmpdir(), "orvane-palette-"));
  writeFileSync(join(folder, "Welcome.md"), "Hello\n");
  mkdirSync(join(folder, "Projects", "archive"), { recursive: true });
  writeFileSync(join(folder, "Projects", "Quarterly Report.md"), "Numbers for the quarter\n");
  writeFileSync(join(folder, "Projects", "archive", "Report draft.md"), "An old draft\n");
  mkdirSync(join(folder, "reference"));
  writeFileSync(join(folder, "reference", "meeting-minutes.txt"), "Minutes of the meeting\n");
  bridge = await startBridge([folder], [new URL(info.project.use.baseURL!).origin]);
});

test.afterAll(async () => {
  await bridge?.stop();
  rmSync(folder, { recursive: true, force: true });
});

async function open(page: Page, errors: string[]) {
  page.on("pageerror", (e) => errors.push(e.message));
  await seedWorkspace(page, bridge, folder);
  await page.goto("/");
  await expect(page.locator(".orv-sidebar .orv-page--note").first()).toBeVisible();
}

test("Ctrl+K opens the command palette and Ctrl+K closes it", async ({ page }) => {
  const errors: string[] = [];
  await open(page, errors);
  const palette = page.locator(".orv-palette");

  await page.keyboard.press("Control+k");
  await expect(palette).toBeVisible();
  const input = palette.getByPlaceholder("Type a command or search notes…");
  await expect(input).toBeFocused();
  const commands = palette.locator('[cmdk-item][data-value^="command:"]');
  await expect(commands.first()).toHaveText("New note");
  await expect(commands.nth(1)).toHaveText("Quick open");
  // with no query, every note of the folder (in the listing's order)
  await expect
    .poll(async () => (await palette.locator(".orv-palette__noteName").allTextContents()).sort())
    .toEqual(["Quarterly Report", "Report draft", "Welcome"]);

  // the same chord, typed in the palette's own input, closes it (and does not reopen it)
  await page.keyboard.press("Control+k");
  await expect(palette).toHaveCount(0);
  await page.waitForTimeout(200);
  await expect(palette).toHaveCount(0);

  // again; a typed query filters the commands; choosing "Quick open" hands over to quick open
  await page.keyboard.press("Control+k");
  await expect(input).toBeFocused();
  await input.fill("quick");
  await expect(commands).toHaveText(["Quick open"]);
  await page.keyboard.press("Enter");
  await expect(page.locator(".orv-palette.orv-qopen")).toBeVisible();
  await page.keyboard.press("Escape");
  await expect(palette).toHaveCount(0);
  expect(errors).toEqual([]);
});

test("Ctrl+O opens a note and a file by a fuzzy path", async ({ page }) => {
  const errors: string[] = [];
  await open(page, errors);
  const quick = page.locator(".orv-palette.orv-qopen");
  const rows = quick.locator(".orv-qopen__row");

  await page.keyboard.press("Control+o");
  await expect(quick).toBeVisible();
  await expect(rows).toHaveCount(4);
  const input = quick.getByPlaceholder("Search files by name…");
  await expect(input).toBeFocused();
  // letters of "Projects/Quarterly Report" in order, neither a substring of the name nor the path
  await input.pressSequentially("prjqrep");
  await expect(rows.first().locator(".orv-qopen__name")).toHaveText("Quarterly Report");
  await expect(rows.first().locator(".orv-qopen__path")).toHaveText("Projects");
  await page.keyboard.press("Enter");
  await expect(quick).toHaveCount(0);
  await expect(page.locator(".orv-tab .orv-tab__name", { hasText: "Quarterly Report" })).toBeVisible();
  await expect(page.locator("input.orv-editor__title")).toHaveValue("Quarterly Report");
  // the palettes open from inside the editor too
  await page.locator(".orv-editor .bn-editor").click();
  await page.keyboard.press("Control+k");
  await expect(page.locator(".orv-palette")).toBeVisible();
  await page.keyboard.press("Escape");
  await expect(page.locator(".orv-palette")).toHaveCount(0);

  await page.keyboard.press("Control+o");
  await quick.getByPlaceholder("Search files by name…").pressSequentially("refmtgmin");
  await expect(rows).toHaveCount(1);
  await expect(rows.locator(".orv-qopen__name")).toHaveText("meeting-minutes.txt");
  await rows.click();
  await expect(page.locator(".orv-tab .orv-tab__name", { hasText: "meeting-minutes.txt" })).toBeVisible();
  await expect(page.locator(".orv-split__body")).toContainText("Minutes of the meeting");

  // Ctrl+O toggles it shut again
  await page.keyboard.press("Control+o");
  await expect(quick).toBeVisible();
  await page.keyboard.press("Control+o");
  await expect(quick).toHaveCount(0);
  expect(errors).toEqual([]);
});
