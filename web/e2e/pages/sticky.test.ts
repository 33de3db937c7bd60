// The sticky note as a browser's pop-up: its rows reorder by drag and by the arrow keys, the order
// is kept across a reload, and the fold button shrinks the pop-up to its pill.
import { expect, test, type Page } from "@playwright/test";

const payload = {
  title: "Sticky Note",
  items: [
    { id: "a", text: "Alpha", source: "custom", completed: false },
    { id: "b", text: "Bravo", source: "reminder", completed: false, group: "Work", dueIso: "2020-01-01T09:00:00Z" },
    { id: "c", text: "Charlie", source: "custom", completed: false },
    { id: "d", text: "Done already", source: "reminder", completed: true },
  ],
};
const stickyUrl = `/?pip=1&root=${encodeURIComponent("/w")}&rel=${encodeURIComponent(`sticky://${encodeURIComponent(JSON.stringify(payload))}`)}`;

async function openSticky(page: Page): Promise<Page> {
  await page.goto("/");
  await expect(page.locator("html")).toHaveAttribute("data-orvane-ready", "true");
  const [popup] = await Promise.all([
    page.waitForEvent("popup"),
    page.evaluate((url) => void window.open(url, "orvane-sticky-note", "popup=yes,width=420,height=480,resizable=yes"), stickyUrl),
  ]);
  await popup.addInitScript(() => {
    const calls: number[][] = [];
    Object.assign(window, { __resizes: calls });
    const real = window.resizeTo.bind(window);
    window.resizeTo = (w: number, h: number) => {
      calls.push([w, h]);
      real(w, h);
    };
  });
  await popup.reload();
  await expect(popup.locator(".orv-sticky-note__item")).toHaveCount(3);
  return popup;
}

const texts = (p: Page) => p.locator(".orv-sticky-note__text").allTextContents();

test("the sticky pop-up reorders by drag and by the arrow keys, and keeps the order", async ({ page }) => {
  const popup = await openSticky(page);
  expect(await texts(popup)).toEqual(["Alpha", "Bravo", "Charlie"]);
  // the completed reminder is not shown, but counts; a past due date reads overdue
  await expect(popup.locator(".orv-sticky-note__due--overdue")).toHaveCount(1);

  const rows = popup.locator(".orv-sticky-note__item");
  const handles = popup.locator(".orv-sticky-note__handle");
  // Charlie dropped on Alpha's upper half goes before it
  const alpha = (await rows.nth(0).boundingBox())!;
  await handles.nth(2).dragTo(rows.nth(0), { targetPosition: { x: 40, y: 3 } });
  await expect.poll(() => texts(popup)).toEqual(["Charlie", "Alpha", "Bravo"]);
  // Charlie dropped on the last row's lower half goes to the end
  const last = (await rows.nth(2).boundingBox())!;
  await handles.nth(0).dragTo(rows.nth(2), { targetPosition: { x: 40, y: last.height - 3 } });
  await expect.poll(() => texts(popup)).toEqual(["Alpha", "Bravo", "Charlie"]);
  expect(alpha.height).toBeGreaterThan(6);

  await handles.nth(0).focus();
  await popup.keyboard.press("ArrowDown");
  await expect.poll(() => texts(popup)).toEqual(["Bravo", "Alpha", "Charlie"]);
  // the focus stays with the moved row's handle
  await popup.keyboard.press("ArrowDown");
  await expect.poll(() => texts(popup)).toEqual(["Bravo", "Charlie", "Alpha"]);
  await popup.keyboard.press("ArrowUp");
  await popup.keyboard.press("ArrowUp");
  await popup.keyboard.press("ArrowUp");
  await expect.poll(() => texts(popup)).toEqual(["Alpha", "Bravo", "Charlie"]);
  await popup.keyboard.press("ArrowDown");

  await popup.reload();
  await expect.poll(() => texts(popup)).toEqual(["Bravo", "Alpha", "Charlie"]);
});

test("the importance menu stays inside the window, and the fold button folds to the pill", async ({ page }) => {
  const popup = await openSticky(page);
  const size = await popup.evaluate(() => [window.innerWidth, window.innerHeight]);
  await popup.locator(".orv-sticky-note__item").nth(2).click({ button: "right", position: { x: 5, y: 5 } });
  const menu = popup.locator(".orv-sticky-note__menu");
  await popup.mouse.click(size[0] - 2, size[1] - 2, { button: "right" });
  await expect(menu).toHaveCount(0);
  await popup.locator(".orv-sticky-note__item").nth(0).dispatchEvent("contextmenu", { clientX: size[0] - 2, clientY: size[1] - 2, bubbles: true });
  const box = (await menu.boundingBox())!;
  expect(box.x + box.width).toBeLessThanOrEqual(size[0]);
  expect(box.y).toBeLessThanOrEqual(size[1] - 80);
  await popup.getByRole("menuitemradio", { name: "High" }).click();
  await expect(popup.locator(".orv-sticky-note__item--important")).toHaveCount(1);

  await popup.locator(".orv-sticky-note__fold").click();
  await expect(popup.locator(".orv-sticky-note--collapsed")).toHaveCount(1);
  await expect(popup.locator(".orv-sticky-note__pill")).toHaveText("1 / 4");
  const calls = await popup.evaluate(() => (window as unknown as { __resizes: number[][] }).__resizes);
  expect(calls.at(-1)?.[0]).toBe(168);
  await popup.locator(".orv-sticky-note__pill").click();
  await expect(popup.locator(".orv-sticky-note__item")).toHaveCount(3);
  const back = await popup.evaluate(() => (window as unknown as { __resizes: number[][] }).__resizes.at(-1));
  expect(back?.[0]).toBe(Math.max(280, size[0]));
});
