// The settings dialog in the real page over the real local bridge: credentials typed into it
// (a provider key, the Discord webhook address) stay out of `.orvane/settings.json` and out of
// local storage in clear, and come back after a reload; a key an older version left in clear is
// moved to its sealed store and taken out of where it was found.
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { expect, type Page, test } from "@playwright/test";

import { type RunningBridge, startBridge } from "../bridge-program";

let bridge: RunningBridge;
let fresh: string;
let legacy: string;

const KEY = "sk-or-v1-settings-page-test";
const WEBHOOK = "https://discord.com/api/webhooks/123456/secret-token";
const LEGACY_KEY = "sk-ant-left-in-clear";
const LEGACY_WEBHOOK = "https://discord.com/api/webhooks/654321/older-token";

test.beforeAll(async ({}, info) => {
  fresh = mkdtempSync(join(tmpdir(), "orvane-settings-"));
  legacy = mkdtempSync(join(tmpdir(), "orvane-settings-legacy-"));
  for (const folder of [fresh, legacy]) writeFileSync(join(folder, "Welcome.md"), "Hello\n");
  mkdirSync(join(legacy, ".orvane"));
  const older = { version: 1, updatedAt: 1_000, device: "desktop", workspace: { discordWebhookUrl: LEGACY_WEBHOOK, masterAgentEnabled: false } };
  writeFileSync(join(legacy, ".orvane/settings.json"), `${JSON.stringify(older, null, 2)}\n`);
  bridge = await startBridge([fresh, legacy], [new URL(info.project.use.baseURL!).origin]);
});

test.afterAll(async () => {
  await bridge?.stop();
  rmSync(fresh, { recursive: true, force: true });
  rmSync(legacy, { recursive: true, force: true });
});

async function open(page: Page, root: string, seed: Record<string, string> = {}): Promise<string[]> {
  const errors: string[] = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.addInitScript(
    ([conn, root, seed]) => {
      if (sessionStorage.getItem("seeded")) return;
      sessionStorage.setItem("seeded", "1");
      localStorage.setItem("orvane:bridge", conn);
      localStorage.setItem("orvane:workspace-root", root);
      localStorage.setItem("orvane:workspace-tabs", JSON.stringify([root]));
      for (const [k, v] of Object.entries(seed)) localStorage.setItem(k, v);
    },
    [JSON.stringify({ url: bridge.url, token: bridge.token }), root, seed] as const,
  );
  await page.goto("/");
  await expect(page.locator('.orv-page[data-path="Welcome.md"]')).toBeVisible();
  return errors;
}

const dialog = (page: Page) => page.getByRole("dialog", { name: "Settings" });

async function openSettings(page: Page, tab?: string) {
  if (!(await dialog(page).isVisible())) await page.getByRole("button", { name: "Settings", exact: true }).click();
  await expect(dialog(page)).toBeVisible();
  if (tab) await dialog(page).getByRole("navigation").getByRole("button", { name: tab }).click();
}

const settingsFile = (folder: string) => JSON.parse(readFileSync(join(folder, ".orvane/settings.json"), "utf8"));
const storageText = (page: Page) =>
  page.evaluate(() =>
    Object.entries(localStorage)
      .map(([k, v]) => `${k}=${v}`)
      .join("\n"),
  );

test("a key and a webhook set in the dialog stay out of settings.json and come back after a reload", async ({ page }) => {
  const errors = await open(page, fresh);
  await openSettings(page);
  await dialog(page).getByRole("button", { name: "OpenRouter", exact: true }).click();
  const key = dialog(page).getByLabel("API Key", { exact: true });
  await key.fill(KEY);
  await key.press("Enter");
  await openSettings(page, "Gateways");
  const webhook = dialog(page).getByLabel("Discord webhook URL");
  await webhook.fill(WEBHOOK);
  await webhook.press("Enter");
  await dialog(page).getByRole("button", { name: "Done" }).click();
  await expect(dialog(page)).toBeHidden();

  await expect.poll(() => existsSync(join(fresh, ".orvane/settings.json")), { timeout: 5_000 }).toBe(true);
  await expect.poll(() => settingsFile(fresh).ai?.profiles?.[0]?.provider, { timeout: 5_000 }).toBe("openrouter");
  const text = readFileSync(join(fresh, ".orvane/settings.json"), "utf8");
  expect(text).not.toContain(KEY);
  expect(text).not.toContain("123456/secret-token");
  expect(settingsFile(fresh).ai.profiles[0].apiKey).toBe("");
  const stored = await storageText(page);
  expect(stored).not.toContain(KEY);
  expect(stored).not.toContain("secret-token");

  await page.reload();
  await expect(page.locator('.orv-page[data-path="Welcome.md"]')).toBeVisible();
  await openSettings(page);
  await expect(dialog(page).getByLabel("API Key", { exact: true })).toHaveValue(KEY);
  await openSettings(page, "Gateways");
  await expect(dialog(page).getByLabel("Discord webhook URL")).toHaveValue(WEBHOOK);
  expect(errors).toEqual([]);
});

test("keys an older version left in clear are moved to their store and taken out of local storage and settings.json", async ({ page }) => {
  const root = legacy.replace(/\/+$/, "");
  const clearCopy = { profiles: [{ id: "default", name: "Claude", provider: "anthropic", apiKey: LEGACY_KEY, model: "" }], selectedId: "default" };
  const errors = await open(page, legacy, { [`orvane:ai-settings:${root}`]: JSON.stringify(clearCopy) });

  await expect.poll(() => readFileSync(join(legacy, ".orvane/settings.json"), "utf8"), { timeout: 5_000 }).not.toContain("older-token");
  expect(settingsFile(legacy).workspace).toEqual({ masterAgentEnabled: false });
  await expect.poll(() => storageText(page), { timeout: 5_000 }).not.toContain(LEGACY_KEY);
  expect(await storageText(page)).not.toContain("older-token");
  const sealed = await page.evaluate(() =>
    Object.keys(localStorage)
      .filter((k) => k.startsWith("orvane:credential:"))
      .sort(),
  );
  expect(sealed).toEqual([`orvane:credential:provider:default:${root}`, `orvane:credential:webhook:workspace:${root}`]);

  await openSettings(page);
  await expect(dialog(page).getByLabel("API Key", { exact: true })).toHaveValue(LEGACY_KEY);
  await openSettings(page, "Gateways");
  await expect(dialog(page).getByLabel("Discord webhook URL")).toHaveValue(LEGACY_WEBHOOK);
  expect(errors).toEqual([]);
});

test("the tree's font size and spacing chosen in the interface tab reach the sidebar, and the dialog opens on the AI tab", async ({ page }) => {
  await open(page, fresh);
  const sidebar = page.locator(".orv-sidebar");
  await expect(sidebar).toHaveCSS("font-size", "14px");
  await openSettings(page);
  await expect(dialog(page).locator('[data-section="ai"]')).toBeVisible();
  await expect(dialog(page).locator('[data-section="interface"]')).toBeHidden();
  await openSettings(page, "Interface");
  const font = dialog(page).getByRole("slider", { name: /font/i });
  await font.fill("17");
  await expect(sidebar).toHaveCSS("font-size", "17px");
  await dialog(page)
    .getByRole("slider", { name: /spacing/i })
    .fill("10");
  expect(await sidebar.evaluate((el) => getComputedStyle(el).getPropertyValue("--orv-tree-pad-y").trim())).toMatch(/^calc\(10px \/ 2\)$|^5px$/);
  await page.locator(".orv-settings__overlay").click({ position: { x: 5, y: 5 } });
  await expect(dialog(page)).toBeHidden();
  expect(await page.evaluate(() => [localStorage.getItem("orvane:tree-font"), localStorage.getItem("orvane:tree-spacing")])).toEqual(["17", "10"]);
});
