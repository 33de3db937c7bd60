// The calendar and contacts in a browser (no desktop back end): the contacts panel says it needs
// the desktop application, and the calendar stays the daily notes' month grid, without events.
import { expect, type Page, test } from "@playwright/test";

function watchErrors(page: Page): string[] {
  const errors: string[] = [];
  page.on("pageerror", (e) => errors.push(e.message));
  return errors;
}

test("the contacts panel's desktop-only text, and the calendar in daily mode", async ({ page }) => {
  const errors = watchErrors(page);
  await page.goto("/");
  await page.getByRole("button", { name: "Use browser storage" }).click();
  await expect(page.locator(".orv-workspace")).toBeVisible();
  const tools = page.getByRole("navigation", { name: "Tools" });

  await tools.getByRole("button", { name: "Contacts", exact: true }).click();
  const panel = page.getByRole("complementary", { name: "Contacts" });
  await expect(panel.getByText("Desktop only")).toBeVisible();
  await expect(panel.getByText("The desktop's address books are available only in the Linux desktop app.")).toBeVisible();
  await expect(panel.locator(".orv-contacts__count")).toHaveCount(0);
  await panel.getByRole("button", { name: "Close" }).click();
  await expect(panel).toHaveCount(0);

  await tools.getByRole("button", { name: "Daily notes" }).click();
  const calendar = page.locator(".orv-cal");
  await expect(calendar).toBeVisible();
  await expect(calendar.locator(".orv-cal__heading")).toHaveText("Daily notes");
  await expect(calendar).toHaveAttribute("data-mode", "month");
  await expect(calendar.getByRole("tab")).toHaveCount(0);
  await expect(calendar.locator(".orv-cal__cell")).toHaveCount(42);
  await calendar.getByRole("button", { name: "Next" }).click();
  await expect(calendar).toHaveAttribute("data-mode", "month");
  await expect(calendar.locator(".orv-cal__chip")).toHaveCount(0);
  await expect(calendar.locator(".orv-perm")).toHaveCount(0);

  await calendar.getByRole("button", { name: "Today", exact: true }).click();
  // a day's cell opens (here: starts) that day's daily note and closes the overlay
  await calendar.locator(".orv-cal__cell--today").click();
  await expect(calendar).toHaveCount(0);
  expect(errors).toEqual([]);
});
