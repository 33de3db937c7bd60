// Notices in headless Chromium off the desktop: with the browser's notifications denied, `notify`
// gives false and asks nothing again.
import { expect, test } from "@playwright/test";

import { bundle } from "../bundle";

declare global {
  interface Window {
    Notify: typeof import("../harness/notify");
  }
}

let script: string;

test.beforeAll(async () => {
  script = await bundle("e2e/harness/notify.ts", "Notify");
});

test("with notifications denied a notice gives false without asking", async ({ page, context }) => {
  await page.goto("/");
  // The user's earlier "Block" of this origin, as Chromium keeps it.
  const { targetInfo } = await (await context.newCDPSession(page)).send("Target.getTargetInfo");
  const browser = await context.browser()!.newBrowserCDPSession();
  await browser.send("Browser.setPermission", {
    permission: { name: "notifications" },
    setting: "denied",
    origin: new URL(page.url()).origin,
    browserContextId: targetInfo.browserContextId,
  });
  await page.addScriptTag({ content: script });
  const result = await page.evaluate(async () => {
    const before = Notification.permission;
    let asked = 0;
    const ask = Notification.requestPermission.bind(Notification);
    Notification.requestPermission = ((...args: Parameters<typeof ask>) => {
      asked++;
      return ask(...args);
    }) as typeof Notification.requestPermission;
    const shown = await window.Notify.notify("Focus list ready", "3 notes");
    return { shown, asked, before };
  });
  expect(result).toEqual({ shown: false, asked: 0, before: "denied" });
});
