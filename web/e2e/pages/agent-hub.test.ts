// The agent hub in a browser over the real bridge: with getting started done the rail shows
// "Agents", which opens the hub over the workspace's `.orvane` records; there is no background
// run off the desktop, and the chat column is hidden at 1,180 pixels and shown at 1,181.
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { expect, type Page, test } from "@playwright/test";

import { type RunningBridge, startBridge } from "../bridge-program";
import { seedWorkspace } from "./seed";

let bridge: RunningBridge;
let folder: string;

const envelope = (data: unknown) => `${JSON.stringify({ version: 1, updatedAt: Date.now() - 60_000, device: "desktop", data }, null, 2)}\n`;

test.beforeAll(async ({}, info) => {
  folder = mkdtempSync(join(tmpdir(), "orvane-pages-hub-"));
  writeFileSync(join(folder, "Note.md"), "# Note\n");
  mkdirSync(join(folder, ".orvane"));
  writeFileSync(
    join(folder, ".orvane/goals.json"),
    envelope([{ id: "g1", title: "Ship the docs", detail: "", status: "active", createdAt: "2026-01-01T00:00:00.000Z", updatedAt: 1 }]),
  );
  writeFileSync(
    join(folder, ".orvane/tasks.json"),
    envelope([
      { id: "t1", title: "Draft the outline", status: "todo", tags: ["docs"], goalId: "g1", createdAt: "2026-01-02T00:00:00.000Z", updatedAt: 2 },
      { id: "t2", title: "Review the draft", status: "done", tags: [], goalId: "g1", createdAt: "2026-01-01T00:00:00.000Z", updatedAt: 1 },
    ]),
  );
  // the master's cycle (8 s after the folder opens) is off, so that the badge counts the records alone
  writeFileSync(
    join(folder, ".orvane/settings.json"),
    `${JSON.stringify({ version: 1, updatedAt: Date.now() - 60_000, device: "desktop", workspace: { masterAgentEnabled: false } }, null, 2)}\n`,
  );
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

test("the rail opens the hub over the folder's records; no background run; the chat column by the window's width", async ({ page }) => {
  const errors = watchErrors(page);
  await page.setViewportSize({ width: 1180, height: 800 });
  await seedWorkspace(page, bridge, folder);
  await page.addInitScript((root) => {
    if (window !== window.top) return;
    localStorage.setItem(`orvane:onboarding:${root}`, JSON.stringify({ dismissed: true, aiAutoDefaulted: false }));
    // the inbox counts as analysed just now and the master's cycle is off, so the badge counts the records alone
    localStorage.setItem(`orvane:agent-inbox:${root}`, JSON.stringify({ suggestions: [], lastRunAt: new Date().toISOString() }));
    localStorage.setItem(`orvane:workspace-settings:${root}`, JSON.stringify({ masterAgentEnabled: false }));
  }, folder);
  await page.goto("/");
  const tools = page.getByRole("navigation", { name: "Tools" });
  const agents = tools.getByRole("button", { name: "Agents", exact: true });
  await expect(agents).toBeVisible();
  // one open task of the two
  await expect(agents.locator(".orv-activitybar__badge")).toHaveText("1");

  await agents.click();
  const hub = page.getByRole("region", { name: "Agent Hub" });
  await expect(hub).toBeVisible();
  await expect(hub).toHaveAttribute("data-open-section", "advising");
  await expect(agents).toHaveAttribute("aria-pressed", "true");
  await expect(hub.locator(".orv-hub__chat")).toHaveCount(0);
  await expect(hub.getByRole("button", { name: "Show AI chat" })).toBeVisible();

  await hub.getByRole("button", { name: "Tasks", exact: true }).click();
  await expect(hub.locator('[data-column="todo"] [data-task="t1"]')).toContainText("Draft the outline");
  await expect(hub.locator('[data-column="done"] [data-task="t2"]')).toBeVisible();
  await expect(hub.getByRole("button", { name: "Run in background" })).toHaveCount(0);
  await expect(hub.locator('[data-stage="goal"] .orv-hub__stage-count')).toHaveText("1");
  await expect(hub.locator('[data-stage="task"] .orv-hub__stage-count')).toHaveText("2");

  await page.setViewportSize({ width: 1181, height: 800 });
  await expect(hub.locator(".orv-hub__chat")).toBeVisible();
  await expect(hub.getByRole("button", { name: "Hide AI chat" })).toBeVisible();

  // another rail button closes the hub; it reopens at "advising"
  await tools.getByRole("button", { name: "Files" }).click();
  await expect(hub).toHaveCount(0);
  await agents.click();
  await expect(hub).toHaveAttribute("data-open-section", "advising");
  expect(errors).toEqual([]);
});
