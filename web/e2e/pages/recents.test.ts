// Recent documents in the real page over the real local bridge: a note kept open in the editor
// joins the sidebar's Recent section once it has been in view for 10 s, and not before.
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { expect, test } from "@playwright/test";

import { type RunningBridge, startBridge } from "../bridge-program";
import { seedWorkspace } from "./seed";
import { ROOM } from "./room";

let bridge: RunningBridge;
let folder: string;

test.beforeAll(async ({}, info) => {
  folder = mkdtempSync(join(tmpdir(), "orvane-recents-"));
  writeFileSync(join(folder, "Kept open.md"), "Read for a while\n");
  writeFileSync(join(folder, "Other.md"), "Never shown\n");
  bridge = await startBridge([folder], [new URL(info.project.use.baseURL!).origin]);
});

test.afterAll(async () => {
  await bridge?.stop();
  rmSync(folder, { recursive: true, force: true });
});

test("a note kept open in the editor for 10 s appears in Recent", async ({ page }) => {
  test.setTimeout(60_000 * ROOM);
  const errors: string[] = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await seedWorkspace(page, bridge, folder, { tabs: ["Kept open.md"], active: "Kept open.md" });
  // the note's time starts when its tab opens, which is after this and may be well before its
  // text is drawn on a busy machine
  const shownAt = Date.now();
  await page.goto("/");
  await expect(page.locator(".orv-editor .bn-editor")).toContainText("Read for a while", { timeout: 20_000 });

  const section = page.locator(".orv-section--recents");
  await section.getByRole("button", { name: "Recent" }).click();
  await expect(section.locator(".orv-pages__empty")).toHaveText("No recent documents");

  const entry = section.locator(".orv-recent");
  await expect(entry).toHaveCount(1, { timeout: 20_000 });
  expect(Date.now() - shownAt).toBeGreaterThanOrEqual(9_500);
  await expect(entry).toHaveAttribute("data-path", "Kept open.md");
  await expect(entry.locator(".orv-recent__name")).toHaveText("Kept open");

  // it stays after a reload: the recents are stored
  await page.reload();
  await page.locator(".orv-section--recents").getByRole("button", { name: "Recent" }).click();
  await expect(page.locator(".orv-section--recents .orv-recent")).toHaveAttribute("data-path", "Kept open.md");
  expect(errors).toEqual([]);
});
