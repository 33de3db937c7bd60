// The `.orvane` files and the workspace identity in headless Chromium against the real bridge
// program: what the page applies from the folder and what lands on disk.
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { expect, type Page, test } from "@playwright/test";

import { type RunningBridge, startBridge } from "../bridge-program";
import { bundle } from "../bundle";

declare global {
  interface Window {
    WorkspaceSync: typeof import("../harness/workspace-sync");
  }
}

let bridge: RunningBridge;
let synced: string;
let fresh: string;
let script: string;

const envelope = (version: number, updatedAt: number, data: unknown) =>
  `${JSON.stringify({ version, updatedAt, device: "desktop", data }, null, 2)}\n`;
const read = (folder: string, rel: string) => readFileSync(join(folder, rel), "utf8");

test.beforeAll(async ({}, info) => {
  synced = mkdtempSync(join(tmpdir(), "orvane-pages-sync-"));
  fresh = mkdtempSync(join(tmpdir(), "orvane-pages-fresh-"));
  mkdirSync(join(synced, ".orvane"));
  writeFileSync(join(synced, ".orvane/favorites.json"), envelope(1, 1_000, ["a.md", "b.md"]));
  writeFileSync(join(synced, ".orvane/workspace.json"), envelope(2, 1_000, { folderId: "f-future", memo: "keep me" }));
  writeFileSync(join(fresh, "Note.md"), "---\nid: 1\ntitle: Note\n---\n\nbody\n");
  bridge = await startBridge([synced, fresh], [new URL(info.project.use.baseURL!).origin]);
  script = await bundle("e2e/harness/workspace-sync.ts", "WorkspaceSync");
});

test.afterAll(async () => {
  await bridge?.stop();
  rmSync(synced, { recursive: true, force: true });
  rmSync(fresh, { recursive: true, force: true });
});

async function open(page: Page) {
  await page.addInitScript((conn) => localStorage.setItem("orvane:bridge", conn), JSON.stringify({ url: bridge.url, token: bridge.token }));
  await page.goto("/");
  await page.addScriptTag({ content: script });
}

test("applies a file at start, pushes the last of a burst of changes, and leaves a newer format's file alone", async ({ page }) => {
  await open(page);
  await page.evaluate((root) => {
    (window as unknown as { stop: () => void }).stop = window.WorkspaceSync.startWorkspaceSync(root);
  }, synced);
  await expect.poll(() => page.evaluate((root) => localStorage.getItem(`orvane:favorites:${root}`), synced)).toBe('["a.md","b.md"]');

  await page.evaluate((root) => {
    for (let i = 0; i < 5; i++) {
      localStorage.setItem(`orvane:favorites:${root}`, JSON.stringify(["c.md", `n${i}.md`]));
      window.WorkspaceSync.dispatchStoreChange("orvane:favorites-changed", root);
    }
    localStorage.setItem(`orvane:workspace-info:${root}`, JSON.stringify({ memo: "local" }));
    window.WorkspaceSync.dispatchStoreChange("orvane:workspace-info-changed", root);
  }, synced);
  await expect.poll(() => JSON.parse(read(synced, ".orvane/favorites.json")).data, { timeout: 5_000 }).toEqual(["c.md", "n4.md"]);
  const text = read(synced, ".orvane/favorites.json");
  expect(text).toMatch(/^\{\n {2}"version": 1,\n {2}"updatedAt": \d+,\n {2}"device": "web",\n {2}"data": \[/);
  expect(text.endsWith("]\n}\n")).toBe(true);
  const stamp = await page.evaluate((root) => localStorage.getItem(`orvane:meta-sync:.orvane/favorites.json:${root}`), synced);
  expect(stamp).toBe(String(JSON.parse(text).updatedAt));
  expect(read(synced, ".orvane/workspace.json")).toBe(envelope(2, 1_000, { folderId: "f-future", memo: "keep me" }));

  // nor does the identity check give that file a new identity
  const outcome = await page.evaluate((root) => window.WorkspaceSync.checkIdentity(root, () => {}), synced);
  expect(outcome).toBe("ensured");
  expect(read(synced, ".orvane/workspace.json")).toBe(envelope(2, 1_000, { folderId: "f-future", memo: "keep me" }));
  await page.evaluate(() => (window as unknown as { stop: () => void }).stop());
});

test("a folder opened for the first time gets its identity written into .orvane", async ({ page }) => {
  await open(page);
  expect(existsSync(join(fresh, ".orvane"))).toBe(false);
  const outcome = await page.evaluate((root) => window.WorkspaceSync.checkIdentity(root, () => {}), fresh);
  expect(outcome).toBe("ensured");
  const file = JSON.parse(read(fresh, ".orvane/workspace.json"));
  expect(file).toMatchObject({ version: 1, device: "web", data: { metadataVersion: 2 } });
  expect(file.data.workspaceId).toBe(file.data.folderId);
  const remembered = await page.evaluate((root) => localStorage.getItem(`orvane:workspace-fid:${root}`), fresh);
  expect(remembered).toBe(file.data.folderId);
});
