// Comments in the real page over the real local bridge: the document tools' comments tab posts
// a comment with Ctrl+Enter, counts it on the tab and the tools button, marks the note in the
// tree, and mirrors it to `.orvane/comments.json`.
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { expect, test } from "@playwright/test";

import { type RunningBridge, startBridge } from "../bridge-program";
import { seedWorkspace } from "./seed";

let bridge: RunningBridge;
let folder: string;

test.beforeAll(async ({}, info) => {
  folder = mkdtempSync(join(tmpdir(), "orvane-comments-"));
  writeFileSync(join(folder, "Plan.md"), "---\ntitle: Plan\n---\n\nThe plan body\n");
  bridge = await startBridge([folder], [new URL(info.project.use.baseURL!).origin]);
});

test.afterAll(async () => {
  await bridge?.stop();
  rmSync(folder, { recursive: true, force: true });
});

const onDisk = (...path: string[]) => (existsSync(join(folder, ...path)) ? readFileSync(join(folder, ...path), "utf8") : "");

test("a comment posted from the document tools is counted, marked in the tree and written to comments.json", async ({ page }) => {
  const errors: string[] = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await seedWorkspace(page, bridge, folder, { tabs: ["Plan.md"], active: "Plan.md" });
  await page.goto("/");
  await expect(page.locator(".orv-editor .bn-editor")).toContainText("The plan body", { timeout: 20_000 });
  await page.locator(".orv-main__fab").click();
  const panel = page.locator(".orv-doctools .orv-cmts");
  await expect(panel.locator(".orv-cmts__empty")).toHaveText("No comments yet. Leave one below.");
  const composer = panel.getByPlaceholder("Write a comment… (⌘/Ctrl+Enter to post)");
  await composer.fill("Check the dates in [[Plan]]");
  await composer.press("Control+Enter");
  await expect(panel.locator(".orv-cmt")).toHaveCount(1);
  await expect(panel.locator(".orv-cmt__author")).toHaveText("Me");
  await expect(panel.locator(".orv-cmt__wikilink")).toHaveText("Plan");
  await expect(page.locator(".orv-doctools__tab--comments .orv-doctools__badge")).toHaveText("1");
  await expect(page.locator(".orv-main__fab .orv-main__fab-badge")).toHaveText("1");
  await expect(page.locator('.orv-page[data-path="Plan.md"] .orv-page__comments')).toBeVisible();
  await expect.poll(() => onDisk(".orvane", "comments.json"), { timeout: 5000 }).toContain("Check the dates in [[Plan]]");

  await panel.getByRole("button", { name: "Resolve" }).click();
  await expect(panel.locator(".orv-cmt__badge--resolved")).toHaveText("Resolved");
  await expect(page.locator(".orv-doctools__tab--comments .orv-doctools__badge")).toHaveCount(0);
  expect(errors).toEqual([]);
});
