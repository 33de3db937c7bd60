import { expect, test } from "@playwright/test";

const role = (page: import("@playwright/test").Page) => page.locator("html");

test("the island role wins over a pip target and never shows the loading text", async ({ page }) => {
  await page.addInitScript(() => {
    Object.assign(window, { __ORVANE_ISLAND__: true, __ORVANE_PIP__: { root: "/x", rel: "a.md" } });
    // As the island window's own script does before the page runs.
    const mark = () => document.documentElement?.classList.add("orv-island-boot");
    if (document.documentElement) mark();
    else new MutationObserver((_, o) => document.documentElement && (mark(), o.disconnect())).observe(document, { childList: true });
  });
  await page.goto("/");
  await expect(role(page)).toHaveAttribute("data-orvane-role", "island");
  await expect(page.getByText("Loading ORVANE…")).toHaveCount(0);
  await expect(role(page)).toHaveAttribute("data-orvane-ready", "true");
});

test("a pip address opens the picture-in-picture role", async ({ page }) => {
  await page.goto("/?pip=1&root=%2Fa%20%26%20b&rel=x%3D1.md");
  await expect(role(page)).toHaveAttribute("data-orvane-role", "pip");
  // the window's title bar over the document's read-only pane
  await expect(page.locator(".orv-pip__bar .orv-pip__title")).toHaveText("x=1.md");
});

test("pip=true is not a pip address", async ({ page }) => {
  await page.goto("/?pip=true&root=%2Fx&rel=a.md");
  await expect(role(page)).toHaveAttribute("data-orvane-role", "workspace");
});
