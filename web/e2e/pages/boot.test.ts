import { expect, test } from "@playwright/test";

test("the static export boots into the workspace role and hands its placeholder over to the picker", async ({ page }) => {
  const errors: string[] = [];
  page.on("pageerror", (e) => errors.push(e.message));
  page.on("console", (m) => m.type() === "error" && errors.push(m.text()));
  await page.goto("/");
  await expect(page).toHaveTitle("ORVANE");
  await expect(page.getByText("Connect to local bridge")).toBeVisible();
  // Mounted: the ready signal ran, and outside the desktop shell it finds no handler.
  await expect(page.locator("html")).toHaveAttribute("data-orvane-ready", "true");
  await expect(page.locator("html")).toHaveAttribute("data-orvane-role", "workspace");
  // The dictionary provider replaced the shipped "ko" with the UI language.
  await expect(page.locator("html")).toHaveAttribute("lang", "en");
  expect(errors).toEqual([]);
});

test("the static document ships lang ko and the loading text before any script runs", async ({ request }) => {
  const html = await (await request.get("/")).text();
  expect(html).toMatch(/<html[^>]*lang="ko"/);
  expect(html).toContain("Loading ORVANE…");
});

test("an unknown path is answered with the single-page entry", async ({ page }) => {
  await page.goto("/some/deep/link");
  await expect(page.locator("html")).toHaveAttribute("data-orvane-role", "workspace");
  await expect(page.getByText("Connect to local bridge")).toBeVisible();
});

test("a stored language reaches the document's lang attribute", async ({ page }) => {
  await page.addInitScript(() => localStorage.setItem("orvane:lang", "ja"));
  await page.goto("/");
  await expect(page.locator("html")).toHaveAttribute("lang", "ja");
});
