// Links that follow a rename, in the real page over the real local bridge and the real editor: a
// note renamed in the tree has the links to it rewritten in every note on disk, and the linking
// note open in the editor shows the new links and keeps them through its next save.
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { expect, type Page, test } from "@playwright/test";

import { type RunningBridge, startBridge } from "../bridge-program";
import { seedWorkspace } from "./seed";

const FAR_META =
  '---\nid: 4f1c2b3a-0000-4000-8000-000000000001\ntitle: Far\ncreated: "2026-01-02T03:04:05.000Z"\nupdated: "2026-01-02T03:04:05.000Z"\n---';

let bridge: RunningBridge;
let folder: string;

test.beforeAll(async ({}, info) => {
  folder = mkdtempSync(join(tmpdir(), "orvane-links-"));
  mkdirSync(join(folder, "Sub"));
  writeFileSync(join(folder, "Old.md"), "---\ntitle: Old\n---\n\nThe old note\n");
  writeFileSync(join(folder, "Linker.md"), "---\ntitle: Linker\n---\n\nSee [[Old]] and [the note](Old.md) here\n\nTyped after\n");
  writeFileSync(join(folder, "Sub", "Far.md"), `${FAR_META}\n\nBack to [[Old#Part|see]] and [up](../Old.md)\n\nTyped here\n`);
  writeFileSync(join(folder, "Quiet.md"), "---\ntitle: Quiet\n---\n\nNothing old here\n");
  bridge = await startBridge([folder], [new URL(info.project.use.baseURL!).origin]);
});

test.afterAll(async () => {
  await bridge?.stop();
  rmSync(folder, { recursive: true, force: true });
});

const onDisk = (...path: string[]) => readFileSync(join(folder, ...path), "utf8");

const tab = (page: Page, name: string) => page.locator(".orv-tab", { has: page.locator(".orv-tab__name", { hasText: name }) });

async function typeAtEnd(page: Page, text: string) {
  await page.locator(".orv-editor .bn-editor[contenteditable=true] .bn-inline-content").last().click();
  await page.keyboard.press("End");
  await page.keyboard.type(text);
}

test("a note renamed in the tree: linking notes rewritten on disk, open and reopened ones show the new links and keep them after typing", async ({
  page,
}) => {
  const errors: string[] = [];
  page.on("pageerror", (e) => errors.push(e.message));
  const quiet = onDisk("Quiet.md");
  await seedWorkspace(page, bridge, folder, { tabs: ["Sub/Far.md", "Linker.md"], active: "Sub/Far.md" });
  await page.goto("/");
  const body = page.locator(".orv-editor .bn-editor[contenteditable=true]");
  // Far is read once, then Linker takes the editor
  await tab(page, "Far").click();
  await expect(body).toContainText("Back to [[Old#Part|see]] and up");
  await tab(page, "Linker").click();
  await expect(body).toContainText("See [[Old]] and the note here");

  // rename Old in the tree
  const row = page.locator('.orv-page[data-path="Old.md"]');
  await row.hover();
  await row.locator(".orv-page__more").click();
  await page.locator(".orv-menu__item", { hasText: "Rename" }).click();
  const rename = page.locator(".orv-page__rename");
  await rename.fill("New");
  await rename.press("Enter");

  await expect.poll(() => onDisk("Sub", "Far.md"), { timeout: 5000 }).toContain("Back to [[New#Part|see]] and [up](New.md)");
  expect(onDisk("Linker.md")).toContain("See [[New]] and [the note](New.md) here");
  // its front matter as it stood, not even the time of the last save changed
  expect(onDisk("Sub", "Far.md").startsWith(`${FAR_META}\n`)).toBe(true);
  expect(onDisk("Quiet.md")).toBe(quiet);
  expect(onDisk("New.md")).toContain("The old note");

  // the open note shows the rewritten text, and its next save keeps it (typed in a paragraph of
  // its own: a paragraph typed in is written escaped, "[[" as "\\[\\[")
  await expect(body).toContainText("See [[New]] and the note here");
  await expect(body.locator("a", { hasText: "the note" })).toHaveAttribute("href", "New.md");
  await typeAtEnd(page, "!");
  await expect.poll(() => onDisk("Linker.md"), { timeout: 5000 }).toContain("Typed after!");
  expect(onDisk("Linker.md")).toContain("See [[New]] and [the note](New.md) here");
  expect(onDisk("Linker.md")).not.toContain("Old");

  // so does the note read before the rename, opened again
  await tab(page, "Far").click();
  await expect(body).toContainText("Back to [[New#Part|see]] and up");
  await typeAtEnd(page, "?");
  await expect.poll(() => onDisk("Sub", "Far.md"), { timeout: 5000 }).toContain("Typed here?");
  expect(onDisk("Sub", "Far.md")).toContain("Back to [[New#Part|see]] and [up](New.md)");
  expect(onDisk("Sub", "Far.md")).not.toContain("Old");
  expect(errors).toEqual([]);
});
