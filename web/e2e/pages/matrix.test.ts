// The static export boots in every window role and language, alone and beside the real local
// bridge program, which the page then reaches across origins (token, CORS and the change socket).
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { expect, type Page, test } from "@playwright/test";

import { translate } from "../../lib/i18n/testing";
import { type RunningBridge, startBridge } from "../bridge-program";

const roles = {
  workspace: { path: "/", init: () => {} },
  pip: { path: "/?pip=1&root=%2Fnotes&rel=a.md", init: () => {} },
  island: {
    path: "/",
    init: () => {
      Object.assign(window, { __ORVANE_ISLAND__: true });
      const mark = () => document.documentElement?.classList.add("orv-island-boot");
      if (document.documentElement) mark();
      else new MutationObserver((_, o) => document.documentElement && (mark(), o.disconnect())).observe(document, { childList: true });
    },
  },
} as const;
const visible = { pip: null, island: null } as const;

let bridge: RunningBridge;
let folder: string;

test.beforeAll(async ({}, info) => {
  folder = mkdtempSync(join(tmpdir(), "orvane-pages-bridge-"));
  const origin = new URL(info.project.use.baseURL!).origin;
  writeFileSync(join(folder, "a.md"), "# A\n");
  bridge = await startBridge([folder], [origin]);
});

test.afterAll(async () => {
  await bridge?.stop();
  rmSync(folder, { recursive: true, force: true });
});

async function boot(page: Page, role: keyof typeof roles, lang: string, withBridge: boolean) {
  const errors: string[] = [];
  page.on("pageerror", (e) => errors.push(e.message));
  page.on("console", (m) => m.type() === "error" && errors.push(m.text()));
  await page.addInitScript(roles[role].init);
  await page.addInitScript(
    ([l, conn]) => {
      localStorage.setItem("orvane:lang", l);
      if (conn) localStorage.setItem("orvane:bridge", conn);
    },
    [lang, withBridge ? JSON.stringify({ url: bridge.url, token: bridge.token }) : ""] as const,
  );
  // beside the bridge, the picture-in-picture window shows a note of the bridge's own folder (one
  // elsewhere is refused, and its refusal would be an error of this page)
  await page.goto(role === "pip" && withBridge ? `/?pip=1&root=${encodeURIComponent(folder)}&rel=a.md` : roles[role].path);
  const html = page.locator("html");
  await expect(html).toHaveAttribute("data-orvane-ready", "true");
  await expect(html).toHaveAttribute("data-orvane-role", role);
  await expect(html).toHaveAttribute("lang", lang);
  if (role === "workspace") {
    // No workspace open: the picker, in the page's language; with a bridge stored, its folders.
    const l = lang as "en" | "ko" | "ja";
    const hint = withBridge ? translate(l, "picker.bridge.connectedHint") : translate(l, "picker.home.connectBridge");
    await expect(page.getByText(hint)).toBeVisible();
  } else {
    const text = visible[role];
    if (text) await expect(page.getByTestId("boot")).toHaveText(new RegExp(`^${text}`));
    else await expect(page.getByText("Loading ORVANE…")).toHaveCount(0);
    // the picture-in-picture window's title bar over its document
    if (role === "pip") await expect(page.locator(".orv-pip__title")).toHaveText("a.md");
  }
  return errors;
}

for (const role of Object.keys(roles) as Array<keyof typeof roles>) {
  for (const lang of ["en", "ko", "ja"]) {
    test(`boots as ${role} in ${lang} without a bridge`, async ({ page }) => {
      expect(await boot(page, role, lang, false)).toEqual([]);
    });
    test(`boots as ${role} in ${lang} with a bridge`, async ({ page }) => {
      expect(await boot(page, role, lang, true)).toEqual([]);
    });
  }
}

test("the page reaches the bridge across origins and hears an outside change", async ({ page }) => {
  await boot(page, "workspace", "en", true);
  const roots = await page.evaluate(
    async ({ url, token }) => {
      const ok = await fetch(`${url}/api/fs/roots`, { headers: { Authorization: `Bearer ${token}` } });
      const refused = await fetch(`${url}/api/fs/roots`, { headers: { Authorization: "Bearer nope" } });
      return { status: ok.status, body: await ok.json(), refused: refused.status };
    },
    { url: bridge.url, token: bridge.token },
  );
  expect(roots.status).toBe(200);
  expect(roots.refused).toBe(401);
  expect(roots.body.roots).toHaveLength(1);

  const root = roots.body.roots[0].path as string;
  // A preflighted write from the page: JSON body and the Authorization header.
  const created = await page.evaluate(
    async ({ url, token, root }) =>
      (
        await fetch(`${url}/api/note`, {
          method: "POST",
          headers: { Authorization: `Bearer ${token}`, "Content-Type": "application/json" },
          body: JSON.stringify({ root, relPath: "From the page.md", markdown: "# Hi\n", sidecar: "{}" }),
        })
      ).status,
    { url: bridge.url, token: bridge.token, root },
  );
  expect(created).toBe(204);

  await page.evaluate(
    ({ url, token, root }) =>
      new Promise<void>((resolve, reject) => {
        const ws = new WebSocket(`${url.replace(/^http/, "ws")}/api/watch?root=${encodeURIComponent(root)}&token=${encodeURIComponent(token)}`);
        const w = window as unknown as { __changes: unknown[] };
        w.__changes = [];
        ws.onmessage = (m) => w.__changes.push(JSON.parse(String(m.data)));
        ws.onopen = () => resolve();
        ws.onerror = () => reject(new Error("watch socket failed"));
      }),
    { url: bridge.url, token: bridge.token, root },
  );
  // (how soon it is heard is the watch benchmark's to say, not a page test's under load)
  writeFileSync(join(folder, "Outside.md"), `# Written by another program at ${Date.now()}\n`);
  await expect
    .poll(() => page.evaluate(() => (window as unknown as { __changes: unknown[] }).__changes.length), { timeout: 10_000 })
    .toBeGreaterThan(0);
});
