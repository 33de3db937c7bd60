import { expect, test } from "@playwright/test";

test("the static export boots and renders Korean and Japanese text", async ({ page }) => {
  const errors: string[] = [];
  page.on("pageerror", (e) => errors.push(e.message));
  page.on("console", (m) => m.type() === "error" && errors.push(m.text()));
  await page.goto("/");
  await expect(page).toHaveTitle("ORVANE");
  await expect(page.getByTestId("boot")).toContainText("ORVANE");
  await expect(page.locator('[lang="ko"]')).toHaveText("워크스페이스");
  await expect(page.locator('[lang="ja"]')).toHaveText("ワークスペース");
  // Mounted: the ready signal ran, and outside the desktop shell it finds no handler.
  await expect(page.locator("html")).toHaveAttribute("data-orvane-ready", "true");
  expect(errors).toEqual([]);
});

test("an unknown path is answered with the single-page entry", async ({ page }) => {
  await page.goto("/some/deep/link");
  await expect(page.getByTestId("boot")).toBeVisible();
});
