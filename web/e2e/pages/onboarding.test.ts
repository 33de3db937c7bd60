// Getting started in a browser: a new workspace opens the panel by itself, the activity bar's
// button hides and shows it without deciding anything, a goal added in the panel completes its
// step, and "Do this later" dismisses it for good: after a reload neither panel nor button returns.
import { expect, type Page, test } from "@playwright/test";

function watchErrors(page: Page): string[] {
  const errors: string[] = [];
  page.on("pageerror", (e) => errors.push(e.message));
  return errors;
}

test("a new workspace opens getting started; the rail toggles it; a dismissal sticks after a reload", async ({ page }) => {
  const errors = watchErrors(page);
  await page.goto("/");
  await page.getByRole("button", { name: "Use browser storage" }).click();
  await expect(page.locator(".orv-workspace")).toBeVisible();

  const panel = page.getByRole("dialog", { name: "Getting started" });
  const rail = page.getByRole("navigation", { name: "Tools" }).getByRole("button", { name: "Getting started" });
  await expect(panel).toBeVisible();
  await expect(panel.getByText("0/4 done")).toBeVisible();
  await expect(panel.locator(".orv-onb-step--current")).toHaveAttribute("data-step", "compose");
  await expect(rail).toHaveAttribute("aria-pressed", "true");

  // The rail button hides and shows the panel; the record is left alone.
  await rail.click();
  await expect(panel).toHaveCount(0);
  await expect(rail).toHaveAttribute("aria-pressed", "false");
  await rail.click();
  await expect(panel).toBeVisible();
  expect(await page.evaluate(() => localStorage.getItem("orvane:onboarding:browser"))).toBeNull();

  // A goal typed into the last step is stored and marks its step done.
  const field = panel.getByRole("textbox", { name: "e.g. Publish the product docs by Friday" });
  const add = panel.getByRole("button", { name: "Add goal" });
  await expect(add).toBeDisabled();
  await field.fill("  Ship the docs  ");
  await field.press("Enter");
  await expect(panel.locator('[data-step="goal"]')).toHaveClass(/orv-onb-step--done/);
  await expect(panel.getByText("1/4 done")).toBeVisible();
  const goals = await page.evaluate(() => JSON.parse(localStorage.getItem("orvane:workspace-goals:browser") ?? "[]"));
  expect(goals.map((g: { title: string; status: string }) => [g.title, g.status])).toEqual([["Ship the docs", "active"]]);

  await panel.getByRole("button", { name: "Do this later" }).click();
  await expect(panel).toHaveCount(0);
  await expect(rail).toHaveCount(0);
  expect(JSON.parse((await page.evaluate(() => localStorage.getItem("orvane:onboarding:browser")))!)).toEqual({
    dismissed: true,
    aiAutoDefaulted: false,
  });

  await page.reload();
  await expect(page.locator(".orv-workspace")).toBeVisible();
  await expect(page.getByRole("navigation", { name: "Tools" }).getByRole("button", { name: "Files" })).toBeVisible();
  await expect(panel).toHaveCount(0);
  await expect(rail).toHaveCount(0);
  expect(errors).toEqual([]);
});
