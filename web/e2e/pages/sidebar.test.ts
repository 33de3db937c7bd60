// The sidebar in the real page over the real local bridge: a folder's colour follows the folder
// through a rename in the tree and goes with it when it is deleted; the workspace information
// panel opens from the sidebar and its edits reach `.orvane/workspace.json` on disk.
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { expect, type Page, test } from "@playwright/test";

import { type RunningBridge, startBridge } from "../bridge-program";
import { seedWorkspace } from "./seed";

let bridge: RunningBridge;
let folder: string;

test.beforeAll(async ({}, info) => {
  folder = mkdtempSync(join(tmpdir(), "orvane-sidebar-"));
  writeFileSync(join(folder, "Welcome.md"), "Hello\n");
  mkdirSync(join(folder, "Projects", "Inner"), { recursive: true });
  writeFileSync(join(folder, "Projects", "Plan.md"), "Plan body\n");
  writeFileSync(join(folder, "Projects", "Inner", "Step.md"), "Step body\n");
  bridge = await startBridge([folder], [new URL(info.project.use.baseURL!).origin]);
});

test.afterAll(async () => {
  await bridge?.stop();
  rmSync(folder, { recursive: true, force: true });
});

async function open(page: Page): Promise<string[]> {
  const errors: string[] = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await seedWorkspace(page, bridge, folder);
  await page.goto("/");
  await expect(page.locator('.orv-page[data-path="Welcome.md"]')).toBeVisible();
  return errors;
}

const folderRow = (page: Page, key: string) => page.locator(`.orv-page[data-folder-key="${key}"]`);
const colors = (page: Page) => page.evaluate(() => JSON.parse(localStorage.getItem("orvane:folder-colors") ?? "{}") as Record<string, string>);

async function folderMenu(page: Page, key: string) {
  const row = folderRow(page, key);
  await row.hover();
  await row.locator(".orv-page__more").click();
  await expect(page.locator(".orv-menu")).toBeVisible();
}

test("a folder's colour follows a rename in the tree and is gone with the deleted folder", async ({ page }) => {
  const errors = await open(page);
  const root = folder.replace(/\/+$/, "");

  // colour Projects and, inside it, Inner
  await folderMenu(page, "Projects");
  await page.getByRole("group", { name: "Folder color" }).getByRole("button", { name: "Red" }).click();
  await page.keyboard.press("Escape");
  await expect(folderRow(page, "Projects")).toHaveAttribute("data-folder-color", "red");
  await folderRow(page, "Projects").click();
  await folderMenu(page, "Projects/Inner");
  await page.getByRole("group", { name: "Folder color" }).getByRole("button", { name: "Teal" }).click();
  await page.keyboard.press("Escape");
  await expect(folderRow(page, "Projects/Inner")).toHaveAttribute("data-folder-color", "teal");
  expect(await colors(page)).toEqual({ [`${root}::Projects`]: "red", [`${root}::Projects/Inner`]: "teal" });

  // rename it in the tree: the folder moves on disk and both colours go with it
  await folderMenu(page, "Projects");
  await page.locator(".orv-menu__item", { hasText: "Rename" }).click();
  const rename = page.locator(".orv-page__rename");
  await rename.fill("Archive");
  await rename.press("Enter");
  await expect.poll(() => existsSync(join(folder, "Archive", "Inner", "Step.md")), { timeout: 5000 }).toBe(true);
  expect(existsSync(join(folder, "Projects"))).toBe(false);
  await expect(folderRow(page, "Archive")).toHaveAttribute("data-folder-color", "red");
  await expect(folderRow(page, "Projects")).toHaveCount(0);
  expect(await colors(page)).toEqual({ [`${root}::Archive`]: "red", [`${root}::Archive/Inner`]: "teal" });

  // the colours stay with the folder across a reload
  await page.reload();
  await expect(folderRow(page, "Archive")).toHaveAttribute("data-folder-color", "red");

  // delete it: asked first, then gone from disk, from the tree and from the colour map
  page.once("dialog", (d) => void d.accept());
  await folderMenu(page, "Archive");
  await page.locator(".orv-menu__item", { hasText: "Delete" }).click();
  await expect.poll(() => existsSync(join(folder, "Archive")), { timeout: 5000 }).toBe(false);
  await expect(folderRow(page, "Archive")).toHaveCount(0);
  expect(await colors(page)).toEqual({});
  expect(errors).toEqual([]);
});

test("the information panel opens from the sidebar and its edits reach .orvane/workspace.json", async ({ page }) => {
  const errors = await open(page);
  const file = join(folder, ".orvane", "workspace.json");
  const onDisk = () => (existsSync(file) ? (JSON.parse(readFileSync(file, "utf8")).data as Record<string, unknown>) : {});

  await page.locator(".orv-sidebar").getByRole("button", { name: "Workspace info" }).click();
  const panel = page.getByRole("dialog", { name: "Workspace info" });
  await expect(panel).toBeVisible();

  // a basic field commits when it loses focus
  await panel.getByPlaceholder("One-line summary").fill("Notes of the lab");
  await panel.getByPlaceholder("One-line summary").press("Tab");
  // a Markdown section through its Edit / Done button
  const memo = panel.locator('[data-section="memo"]');
  await memo.getByRole("button", { name: "Edit" }).click();
  await memo.locator("textarea").fill("First memo\nsecond line");
  await memo.getByRole("button", { name: "Done" }).click();
  await expect(memo.locator(".orv-wsinfo__markdown")).toContainText("First memo");

  await expect.poll(onDisk, { timeout: 5000 }).toMatchObject({ description: "Notes of the lab", memo: "First memo\nsecond line" });
  // the identity the workspace was given on opening is kept beside the texts
  expect(onDisk().folderId).toEqual(expect.any(String));

  await page.keyboard.press("Escape");
  await expect(panel).toHaveCount(0);

  // the panel reads the record back after a reload
  await page.reload();
  await page.locator(".orv-sidebar").getByRole("button", { name: "Workspace info" }).click();
  await expect(panel.getByPlaceholder("One-line summary")).toHaveValue("Notes of the lab");
  await panel.getByRole("button", { name: "Close" }).click();
  await expect(panel).toHaveCount(0);
  expect(errors).toEqual([]);
});
