// The workspace window in a browser: the picker opens browser storage or a folder of the real
// local bridge, the frame replaces it, and a reload finds the same workspace open.
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { basename, join } from "node:path";

import { expect, type Page, test } from "@playwright/test";

import { type RunningBridge, startBridge } from "../bridge-program";

let bridge: RunningBridge;
let folder: string;

test.beforeAll(async ({}, info) => {
  folder = mkdtempSync(join(tmpdir(), "orvane-frame-"));
  writeFileSync(join(folder, "Welcome.md"), "# Welcome\n");
  bridge = await startBridge([folder], [new URL(info.project.use.baseURL!).origin]);
});

test.afterAll(async () => {
  await bridge?.stop();
  rmSync(folder, { recursive: true, force: true });
});

function watchErrors(page: Page): string[] {
  const errors: string[] = [];
  page.on("pageerror", (e) => errors.push(e.message));
  return errors;
}

const workspaceTab = (page: Page, name: string) => page.locator(".orv-wstabs").getByRole("tab", { name });

test("browser storage opens the frame with the browser workspace's tab", async ({ page }) => {
  const errors = watchErrors(page);
  await page.goto("/");
  await page.getByRole("button", { name: "Use browser storage" }).click();
  await expect(page.locator(".orv-workspace")).toBeVisible();
  await expect(page.locator(".orv-topbar")).toHaveAttribute("data-orvane-drag-region", "deep");
  await expect(workspaceTab(page, "Browser workspace")).toHaveAttribute("aria-selected", "true");
  await expect(page.getByRole("navigation", { name: "Tools" }).getByRole("button", { name: "Files" })).toBeVisible();
  await expect(page.locator("main.orv-main")).toBeVisible();
  expect(await page.evaluate(() => localStorage.getItem("orvane:workspace-root"))).toBe("browser");
  // Closing the only tab leaves no workspace open: the picker returns.
  await workspaceTab(page, "Browser workspace").getByRole("button", { name: "Close workspace tab" }).click();
  await expect(page.getByRole("button", { name: "Use browser storage" })).toBeVisible();
  expect(errors).toEqual([]);
});

test("a folder of the local bridge opens after connecting, and stays open across a reload", async ({ page }) => {
  const errors = watchErrors(page);
  await page.goto("/");
  await page.getByRole("button", { name: "Connect to local bridge" }).click();
  await page.getByRole("textbox", { name: "Bridge URL" }).fill(bridge.url);
  await page.getByLabel("Pairing token").fill(`${bridge.token} `);
  await page.getByRole("button", { name: "Connect", exact: true }).click();
  await expect(page.getByText("Connected to your local bridge. Pick a folder it has access to:")).toBeVisible();
  const name = basename(folder);
  await page.getByRole("button", { name: new RegExp(`^${name}`) }).click();

  await expect(page.locator(".orv-workspace")).toBeVisible();
  const tab = workspaceTab(page, name);
  await expect(tab).toHaveAttribute("aria-selected", "true");
  const root = await tab.getAttribute("title");
  expect(root?.endsWith(name)).toBe(true);

  await page.reload();
  await expect(workspaceTab(page, name)).toHaveAttribute("aria-selected", "true");
  await expect(page.locator(".orv-picker")).toHaveCount(0);
  expect(await page.evaluate(() => localStorage.getItem("orvane:workspace-root"))).toBe(root);

  // A second workspace from the "+" menu, then the tabs reordered by dragging.
  await page.getByRole("button", { name: "Open workspace", exact: true }).click();
  await page.locator(".orv-wsmenu").getByRole("menuitem", { name: "Open browser workspace" }).click();
  await expect(workspaceTab(page, "Browser workspace")).toHaveAttribute("aria-selected", "true");
  const names = () => page.locator(".orv-wstab__name").allTextContents();
  expect(await names()).toEqual([name, "Browser workspace"]);
  await workspaceTab(page, "Browser workspace").dragTo(workspaceTab(page, name));
  await expect.poll(names).toEqual(["Browser workspace", name]);
  await workspaceTab(page, name).click();
  await expect(workspaceTab(page, name)).toHaveAttribute("aria-selected", "true");
  expect(errors).toEqual([]);
});

test("a wrong token keeps the connect screen with the error", async ({ page }) => {
  await page.goto("/");
  await page.getByRole("button", { name: "Connect to local bridge" }).click();
  await page.getByRole("textbox", { name: "Bridge URL" }).fill(bridge.url);
  await page.getByLabel("Pairing token").fill("wrong");
  await page.getByRole("button", { name: "Connect", exact: true }).click();
  await expect(page.locator(".orv-picker__error")).toHaveText("연결 실패 — 브리지가 실행 중인지, URL/토큰이 맞는지 확인하세요.");
  await expect(page.getByLabel("Pairing token")).toHaveValue("wrong");
});
