// The file tree's badges in Chromium over the real local bridge: each label, three letters at
// most, is drawn inside its coloured box, which keeps the icon column's width.
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { expect, test } from "@playwright/test";

import { type RunningBridge, startBridge } from "../bridge-program";
import { seedWorkspace } from "./seed";

let bridge: RunningBridge;
let folder: string;
const FILES = ["Report.pdf", "app.tsx", "budget.xlsx", "config.toml", "photo.jpeg", "deck.pptx", "main.cpp", "notes.txt"];

test.beforeAll(async ({}, info) => {
  folder = mkdtempSync(join(tmpdir(), "orvane-badges-"));
  writeFileSync(join(folder, "Welcome.md"), "# Welcome\n");
  for (const f of FILES) writeFileSync(join(folder, f), "x");
  bridge = await startBridge([folder], [new URL(info.project.use.baseURL!).origin]);
});

test.afterAll(async () => {
  await bridge?.stop();
  rmSync(folder, { recursive: true, force: true });
});

test("the tree's file badges hold their labels inside their boxes", async ({ page }) => {
  await seedWorkspace(page, bridge, folder);
  await page.goto("/");
  await expect(page.locator('.orv-page[data-path="Report.pdf"] .orv-ficon')).toBeVisible();
  const badges = await page.locator(".orv-page .orv-ficon").evaluateAll((els) =>
    els.map((el) => {
      const box = el.getBoundingClientRect();
      const row = el.closest(".orv-page")!.querySelector(".orv-page__name")!.getBoundingClientRect();
      return { label: el.textContent, spills: el.scrollWidth > el.clientWidth, width: Math.round(box.width), beforeName: box.right <= row.left };
    }),
  );
  expect(badges.length).toBeGreaterThanOrEqual(FILES.length);
  for (const b of badges) expect(b, b.label ?? "").toMatchObject({ spills: false, beforeName: true });
  expect(new Set(badges.filter((b) => (b.label ?? "").length > 1).map((b) => b.width)).size).toBe(1);
});
