// Search and find in the real page over the real local bridge: Ctrl+Shift+F searches the notes of
// both open folders and groups the hits by folder; Ctrl+F finds in the open note, highlighting
// every match, and counts again after an edit without moving the view.
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { expect, type Page, test } from "@playwright/test";

import { type RunningBridge, startBridge } from "../bridge-program";
import { seedWorkspace } from "./seed";

let bridge: RunningBridge;
let scratch: string;
let alpha: string;
let beta: string;

const LONG = Array.from({ length: 60 }, (_, i) => `Paragraph ${i} of filler text.`).join("\n\n");

test.beforeAll(async ({}, info) => {
  scratch = mkdtempSync(join(tmpdir(), "orvane-search-"));
  alpha = join(scratch, "Alpha");
  beta = join(scratch, "Beta");
  mkdirSync(join(alpha, "Projects"), { recursive: true });
  mkdirSync(beta);
  writeFileSync(join(alpha, "Projects", "Launch.md"), "---\ntitle: Launch\n---\n\nThe launch plan: plan, then plan again.\n");
  writeFileSync(join(alpha, "Notes.md"), "Nothing to see here.\n");
  writeFileSync(join(beta, "Plan.md"), "---\ntitle: Plan\n---\n\nOne plan.\n");
  writeFileSync(join(beta, "Diary.md"), "A plan for the day.\n");
  writeFileSync(join(alpha, "code.ts"), "const apple = 1;\n");
  writeFileSync(join(alpha, "Fruit.md"), `Apple first.\n\nAn APPLE second.\n\nThird apple.\n\n${LONG}\n\nThe end.\n`);
  bridge = await startBridge([alpha, beta], [new URL(info.project.use.baseURL!).origin]);
});

test.afterAll(async () => {
  await bridge?.stop();
  rmSync(scratch, { recursive: true, force: true });
});

async function open(page: Page, openDocs?: { tabs: string[]; active: string }): Promise<string[]> {
  const errors: string[] = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await seedWorkspace(page, bridge, alpha, openDocs);
  // Beta joined to the workspace as a second folder
  await page.addInitScript(
    ([main, joined]) => {
      if (window === window.top && !localStorage.getItem(`orvane:workspace-folders:${main}`))
        localStorage.setItem(`orvane:workspace-folders:${main}`, JSON.stringify([{ root: joined, name: "Beta" }]));
    },
    [alpha, beta] as const,
  );
  await page.goto("/");
  await expect(page.locator('.orv-page[data-path="Notes.md"]')).toBeVisible();
  return errors;
}

test("Ctrl+Shift+F searches both folders, groups the hits by folder, marks the terms, and opens a hit", async ({ page }) => {
  const errors = await open(page);
  const modal = page.locator(".orv-gsearch");
  await page.keyboard.press("Control+Shift+F");
  await expect(modal).toBeVisible();
  const input = modal.getByPlaceholder("Search all notes in this workspace…");
  await expect(input).toBeFocused();
  await expect(modal.locator(".orv-gsearch__message")).toHaveText("Type to search every note.");

  await input.pressSequentially("plan");
  const hits = modal.locator(".orv-gsearch__hit");
  // Plan (Beta): 15 + 1; Launch (Alpha): 3; Diary (Beta): 1. Groups in the order of their first hit.
  await expect(hits).toHaveCount(3);
  await expect(modal.locator("[cmdk-group-heading]")).toHaveText(["Beta", "Alpha"]);
  await expect(modal.locator(".orv-gsearch__group").first().locator(".orv-gsearch__name")).toHaveText(["Plan", "Diary"]);
  await expect(modal.locator(".orv-gsearch__group").nth(1).locator(".orv-gsearch__name")).toHaveText(["Launch"]);
  await expect(modal.locator(".orv-gsearch__group").nth(1).locator(".orv-gsearch__dir")).toHaveText("Projects");
  await expect(modal.locator(".orv-gsearch__group").nth(1).locator(".orv-gsearch__mark")).toHaveText(["plan", "plan", "plan"]);

  // the chord toggles it shut; opened again, the query is gone
  await page.keyboard.press("Control+Shift+F");
  await expect(modal).toHaveCount(0);
  await page.keyboard.press("Control+Shift+F");
  await expect(input).toHaveValue("");
  await input.pressSequentially("launch");
  await expect(hits).toHaveCount(1);
  await page.keyboard.press("Enter");
  await expect(modal).toHaveCount(0);
  await expect(page.locator(".orv-tab .orv-tab__name", { hasText: "Launch" })).toBeVisible();
  await expect(page.locator(".orv-editor .bn-editor")).toContainText("The launch plan");

  // Escape closes too
  await page.keyboard.press("Control+Shift+F");
  await expect(modal).toBeVisible();
  await page.keyboard.press("Escape");
  await expect(modal).toHaveCount(0);
  expect(errors).toEqual([]);
});

test("Ctrl+F highlights the matches in the open note and counts again after an edit, keeping the match and the view", async ({ page }) => {
  const errors = await open(page, { tabs: ["Fruit.md"], active: "Fruit.md" });
  const editor = page.locator(".orv-editor .bn-editor[contenteditable=true]");
  await expect(editor).toContainText("Third apple.");
  await page
    .locator(".orv-split__body")
    .first()
    .click({ position: { x: 5, y: 5 } });
  await page.keyboard.press("Control+F");
  const bar = page.getByRole("search", { name: "Find in document" });
  await expect(bar).toBeVisible();
  const field = bar.getByPlaceholder("Find in document…");
  await expect(field).toBeFocused();
  const count = bar.locator(".orv-findbar__count");
  await expect(count).toHaveText("");
  await field.fill("apple");
  await expect(count).toHaveText("1/3");
  const highlighted = () => page.evaluate(() => [CSS.highlights.get("orv-find")?.size ?? 0, CSS.highlights.get("orv-find-current")?.size ?? 0]);
  expect(await highlighted()).toEqual([3, 1]);
  await field.press("Enter");
  await expect(count).toHaveText("2/3");
  await field.press("Shift+Enter");
  await field.press("Shift+Enter");
  await expect(count).toHaveText("3/3");

  // an edit far below: the view stays where the typing left it, the current match is kept
  await editor.locator(".bn-inline-content", { hasText: "The end." }).click();
  await page.keyboard.press("End");
  await page.keyboard.type(" One more apple");
  const scrollTops = () =>
    page.evaluate(() =>
      [...document.querySelectorAll(".orv-split__body, .orv-split__body *")].filter((e) => e.scrollTop > 0).map((e) => e.scrollTop),
    );
  const before = await scrollTops();
  expect(before.length).toBeGreaterThan(0);
  await expect(count).toHaveText("3/4");
  expect(await highlighted()).toEqual([4, 1]);
  expect(await scrollTops()).toEqual(before);

  // Ctrl+F again focuses the bar's field; Escape closes it and takes the highlights away
  await page.keyboard.press("Control+F");
  await expect(field).toBeFocused();
  await field.press("Escape");
  await expect(bar).toHaveCount(0);
  expect(await highlighted()).toEqual([0, 0]);
  expect(errors).toEqual([]);
});

test("Ctrl+F over a code file opens the code editor's own search instead of the find bar", async ({ page }) => {
  const errors = await open(page, { tabs: ["code.ts"], active: "code.ts" });
  await expect(page.locator(".orv-split__body .cm-editor .cm-content")).toContainText("const apple");
  // from outside the editor: its search panel opens and takes the focus
  await page.locator(".orv-sidebar").click({ position: { x: 5, y: 5 } });
  await page.keyboard.press("Control+F");
  await expect(page.locator(".cm-editor .cm-search")).toBeVisible();
  await expect(page.locator(".cm-search input[name=search]")).toBeFocused();
  await expect(page.getByRole("search", { name: "Find in document" })).toHaveCount(0);
  expect(errors).toEqual([]);
});
