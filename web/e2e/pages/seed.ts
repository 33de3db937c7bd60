// Seeds a page, once per browser session, with a connection to the real bridge and `root` open as
// the workspace (optionally with the tabs open in it), before the page's own scripts run.
import type { Page } from "@playwright/test";

import type { RunningBridge } from "../bridge-program";

export async function seedWorkspace(page: Page, bridge: RunningBridge, root: string, openDocs?: { tabs: string[]; active: string }): Promise<void> {
  await page.addInitScript(
    ([conn, root, docs]) => {
      // only the app's own page: frames (a sandboxed one has no storage to reach) are left alone
      if (window !== window.top || sessionStorage.getItem("seeded")) return;
      sessionStorage.setItem("seeded", "1");
      localStorage.setItem("orvane:bridge", conn);
      localStorage.setItem("orvane:workspace-root", root);
      localStorage.setItem("orvane:workspace-tabs", JSON.stringify([root]));
      if (docs) localStorage.setItem(`orvane:opendocs:${root}`, docs);
    },
    [JSON.stringify({ url: bridge.url, token: bridge.token }), root, openDocs ? JSON.stringify(openDocs) : ""] as const,
  );
}
