// Backlinks, favourites and bookmarks in the real page over the real local bridge: a link saved
// in one note shows in the other note's backlinks; a note made a favourite and bookmarked from
// the tree shows in the sidebar, in `.orvane/favorites.json` and in the bookmarks popover, which
// opens it.
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { expect, type Page, test } from "@playwright/test";

import { type RunningBridge, startBridge } from "../bridge-program";
import { seedWorkspace } from "./seed";

let bridge: RunningBridge;
let folder: string;

test.beforeAll(async ({}, info) => {
  folder = mkdtempSync(join(tmpdir(), "orvane-marks-"));
  writeFileSync(join(folder, "Target.md"), "---\ntitle: Target\n---\n\nThe target note\n");
  writeFileSync(join(folder, "Source.md"), "---\ntitle: Source\n---\n\nThe source note\n");
  writeFileSync(join(folder, "Plan.md"), "---\ntitle: Plan\n---\n\nThe plan\n");
  bridge = await startBridge([folder], [new URL(info.project.use.baseURL!).origin]);
});

test.afterAll(async () => {
  await bridge?.stop();
  rmSync(folder, { recursive: true, force: true });
});

const onDisk = (...path: string[]) => (existsSync(join(folder, ...path)) ? readFileSync(join(folder, ...path), "utf8") : "");
const tab = (page: Page, name: string) => page.locator(".orv-tab", { has: page.locator(".orv-tab__name", { hasText: name }) });

test("a wiki link saved in one note shows in the other's backlinks, and the linking note opens from there", async ({ page }) => {
  const errors: string[] = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await seedWorkspace(page, bridge, folder, { tabs: ["Source.md", "Target.md"], active: "Target.md" });
  await page.goto("/");
  const backlinks = page.locator(".orv-backlinks");
  await expect(page.locator(".orv-editor .bn-editor")).toContainText("The target note");
  await expect(backlinks).toContainText("Linked references 0");
  await expect(backlinks.locator(".orv-backlinks__empty")).toHaveText("No backlinks yet");

  await tab(page, "Source").click();
  await expect(page.locator(".orv-editor .bn-editor")).toContainText("The source note");
  await page.locator(".orv-editor .bn-editor[contenteditable=true] .bn-inline-content").last().click();
  await page.keyboard.press("End");
  await page.keyboard.type(" see [[Target]] and [[Nowhere]]");
  await expect.poll(() => onDisk("Source.md"), { timeout: 5000 }).toContain("The source note see [[Target]] and [[Nowhere]]");
  // its own outgoing links: one resolved, one to a note not written yet
  await expect(backlinks.locator(".orv-backlinks__out")).toHaveText(["Target", "Nowhere · new"]);
  await expect(backlinks.locator(".orv-backlinks__out button").nth(1)).toBeDisabled();

  await tab(page, "Target").click();
  await expect(backlinks).toContainText("Linked references 1");
  const from = backlinks.locator(".orv-backlinks__item[data-path='Source.md']");
  await expect(from).toHaveText("Source");

  // built again from the files after a reload, the link is still there
  await page.reload();
  await expect(page.locator(".orv-backlinks .orv-backlinks__item[data-path='Source.md']")).toHaveText("Source");
  await page.locator(".orv-backlinks .orv-backlinks__item[data-path='Source.md']").click();
  await expect(tab(page, "Source")).toHaveClass(/orv-tab--active/);
  expect(errors).toEqual([]);
});

test("a favourite and a bookmark made from the tree: the sidebar, favorites.json and the bookmarks popover, which opens it", async ({ page }) => {
  const errors: string[] = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await seedWorkspace(page, bridge, folder, { tabs: ["Target.md"], active: "Target.md" });
  await page.goto("/");
  const favorites = page.locator(".orv-section--favorites");
  await expect(favorites.locator(".orv-pages__empty")).toHaveText("No favorites yet");

  const row = page.locator('.orv-page[data-path="Plan.md"]');
  await row.click({ button: "right" });
  await page.getByRole("menuitem", { name: "Add to favorites" }).click();
  await expect(favorites.locator(".orv-favorite")).toHaveAttribute("data-path", "Plan.md");
  await expect(favorites.locator(".orv-favorite .orv-recent__name")).toHaveText("Plan");
  await expect.poll(() => onDisk(".orvane", "favorites.json"), { timeout: 5000 }).toContain('"relPath": "Plan.md"');

  // the favourite's own menu is the tree's: bookmark it from there
  await favorites.locator(".orv-favorite").click({ button: "right" });
  await expect(page.getByRole("menuitem", { name: "Remove from favorites" })).toBeVisible();
  await page.getByRole("menuitem", { name: "Add bookmark" }).click();

  const rail = page.locator('[data-rail="bookmarks"]');
  await rail.click();
  const popover = page.locator(".orv-bmpop");
  await expect(popover.locator(".orv-bmpop__head")).toContainText("Bookmarks1");
  const group = popover.locator(".orv-bmpop__group");
  await expect(group.locator(".orv-bmpop__current")).toHaveText("current");
  await expect(group.locator(".orv-bmpop__item .orv-bmpop__name")).toHaveText("Plan");
  // the popover sits 6 px right of its button, at the button's top
  const [b, p] = await Promise.all([rail.boundingBox(), popover.boundingBox()]);
  expect(Math.round(p!.x - (b!.x + b!.width))).toBe(6);
  expect(Math.round(p!.y - b!.y)).toBe(0);

  await group.locator(".orv-bmpop__open").click();
  await expect(popover).toHaveCount(0);
  await expect(tab(page, "Plan")).toHaveClass(/orv-tab--active/);

  // removed again from the popover; a click outside closes it
  await rail.click();
  await popover.locator(".orv-bmpop__remove").click();
  await expect(popover.locator(".orv-bmpop__empty")).toContainText("No bookmarks yet.");
  await page.locator(".orv-sidebar").click({ position: { x: 10, y: 200 } });
  await expect(popover).toHaveCount(0);
  expect(errors).toEqual([]);
});
