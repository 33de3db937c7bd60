// The main frame and the workspace picker in each language show texts, never a raw dictionary key:
// every visible text and every label, title and placeholder is checked against the key set.
import { expect, type Page, test } from "@playwright/test";

import { ALL_KEYS } from "../../lib/i18n/testing";

const KEYS = new Set(ALL_KEYS);

async function rawKeys(page: Page): Promise<string[]> {
  const texts = await page.evaluate(() => {
    const out: string[] = [document.body.innerText];
    for (const el of document.querySelectorAll("*")) {
      for (const a of ["title", "aria-label", "placeholder", "alt"]) {
        const v = el.getAttribute(a);
        if (v) out.push(v);
      }
    }
    return out;
  });
  const words = texts.flatMap((t) => t.split(/[\s"'()[\]{},:;!?]+/));
  return [...new Set(words.filter((w) => KEYS.has(w) || KEYS.has(w.replace(/[.…]+$/, ""))))];
}

for (const lang of ["en", "ko", "ja"] as const) {
  test(`the frame and the picker in ${lang} show no raw key`, async ({ page }) => {
    await page.addInitScript((l) => {
      if (sessionStorage.getItem("seeded")) return;
      sessionStorage.setItem("seeded", "1");
      localStorage.setItem("orvane:lang", l);
      localStorage.setItem(
        "orvane:webworkspace:browser",
        JSON.stringify({ "Welcome.md": { markdown: "---\ntitle: Welcome\n---\n\nHello\n", sidecar: "{}", modifiedMs: 1 } }),
      );
    }, lang);
    await page.goto("/");
    // The picker's home screen, then the connect screen.
    await expect(page.locator("html")).toHaveAttribute("lang", lang);
    const buttons = page.locator(".orv-picker button");
    await expect(buttons.first()).toBeVisible();
    expect(await rawKeys(page)).toEqual([]);
    await buttons.first().click();
    expect(await rawKeys(page)).toEqual([]);

    // The frame over browser storage, with a note open.
    await page.evaluate(() => {
      localStorage.setItem("orvane:workspace-root", "browser");
      localStorage.setItem("orvane:workspace-tabs", JSON.stringify(["browser"]));
      localStorage.setItem("orvane:opendocs:browser", JSON.stringify({ tabs: ["Welcome.md"], active: "Welcome.md" }));
    });
    await page.reload();
    await expect(page.locator(".orv-wstab").first()).toBeVisible();
    await expect(page.locator(".orv-tab").first()).toBeVisible();
    expect(await rawKeys(page)).toEqual([]);
  });
}
