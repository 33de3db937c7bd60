// Browser mode: a workspace in browser storage opens with its notes in tabs, is split, a tab is
// dragged into the other pane (only the focused pane edits; the other shows its note read-only),
// and the layout comes back after a reload.
import { expect, type Page, test } from "@playwright/test";

const notes = {
  "Welcome.md": { markdown: "---\ntitle: Welcome\n---\n\nHello\n", sidecar: "{}", modifiedMs: 3 },
  "Plans/Q1.md": { markdown: "---\ntitle: Q1\n---\n\nFirst quarter\n", sidecar: "{}", modifiedMs: 2 },
  "Plans/Q2.md": { markdown: "---\ntitle: Q2\n---\n\nSecond quarter\n", sidecar: "{}", modifiedMs: 1 },
};

async function open(page: Page) {
  await page.addInitScript((seed) => {
    if (sessionStorage.getItem("seeded")) return;
    sessionStorage.setItem("seeded", "1");
    localStorage.setItem("orvane:webworkspace:browser", seed);
  }, JSON.stringify(notes));
  await page.goto("/");
  await page.getByRole("button", { name: "Use browser storage" }).click();
  await expect(page.locator(".orv-wstab")).toHaveCount(1);
}

const names = (page: Page) => page.locator(".orv-tab .orv-tab__name").allTextContents();
const docTab = (page: Page, name: string) => page.locator(".orv-tab", { has: page.locator(".orv-tab__name", { hasText: name }) });

test("notes open in tabs, a tab moves to the other pane, and the layout survives a reload", async ({ page }) => {
  const errors: string[] = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await open(page);
  // Open three notes as tabs the way stored tabs come back, then reload into them.
  await page.evaluate(() =>
    localStorage.setItem("orvane:opendocs:browser", JSON.stringify({ tabs: ["Welcome.md", "Plans/Q1.md", "Plans/Q2.md"], active: "Welcome.md" })),
  );
  await page.reload();
  await expect.poll(() => names(page)).toEqual(["Welcome", "Q1", "Q2"]);

  const cells = page.locator(".orv-split__cell");
  await cells.first().click();
  await page.keyboard.press("Control+d");
  await expect(cells).toHaveCount(2);
  await cells.nth(1).locator(".orv-split__pickcard", { hasText: "Q1" }).click();
  await expect(cells.nth(1).locator("input.orv-editor__title")).toHaveValue("Q1");

  // Drag the Q2 tab into the first pane: it edits there, and the pane left behind shows Q1 read-only.
  await docTab(page, "Q2").dragTo(cells.nth(0));
  await expect(cells.nth(0).locator("input.orv-editor__title")).toHaveValue("Q2");
  await expect(cells.nth(1).locator(".orv-doc--readonly .orv-fv__md-title")).toHaveText("Q1");
  await expect(cells.nth(1).locator(".orv-doc--readonly")).toContainText("First quarter");
  await expect(page.locator(".orv-editor")).toHaveCount(1);

  await page.reload();
  await expect.poll(() => names(page)).toEqual(["Welcome", "Q1", "Q2"]);
  await expect(cells).toHaveCount(2);
  await expect(cells.nth(0).locator("input.orv-editor__title")).toHaveValue("Q2");
  await expect(cells.nth(1).locator(".orv-doc--readonly .orv-fv__md-title")).toHaveText("Q1");
  expect(errors).toEqual([]);
});
