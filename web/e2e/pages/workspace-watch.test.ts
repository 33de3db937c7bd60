// The workspace watch in headless Chromium against the real bridge program: an outside change
// refreshes the listings within a second, while the page's own save is not taken for one.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { expect, type Page, test } from "@playwright/test";

import { type RunningBridge, startBridge } from "../bridge-program";
import { bundle } from "../bundle";

type Harness = Awaited<ReturnType<typeof import("../harness/workspace-watch").start>>;
type Counts = ReturnType<Harness["counts"]>;
declare global {
  interface Window {
    WorkspaceWatch: typeof import("../harness/workspace-watch");
    harness: Harness;
  }
}

let bridge: RunningBridge;
let folder: string;
let script: string;

test.describe.configure({ mode: "serial" });

test.beforeAll(async ({}, info) => {
  folder = mkdtempSync(join(tmpdir(), "orvane-pages-watch-"));
  writeFileSync(join(folder, "Mine.md"), "---\nid: 1\ntitle: Mine\n---\n\nfirst\n");
  bridge = await startBridge([folder], [new URL(info.project.use.baseURL!).origin]);
  script = await bundle("e2e/harness/workspace-watch.ts", "WorkspaceWatch");
});

test.afterAll(async () => {
  await bridge?.stop();
  rmSync(folder, { recursive: true, force: true });
});

async function open(page: Page): Promise<string> {
  const errors: string[] = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.addInitScript((conn) => localStorage.setItem("orvane:bridge", conn), JSON.stringify({ url: bridge.url, token: bridge.token }));
  await page.goto("/");
  await page.addScriptTag({ content: script });
  const root = await page.evaluate(
    async ({ url, token }) => {
      const res = await fetch(`${url}/api/fs/roots`, { headers: { Authorization: `Bearer ${token}` } });
      const root = ((await res.json()) as { roots: { path: string }[] }).roots[0].path;
      window.harness = await window.WorkspaceWatch.start(root);
      return root;
    },
    { url: bridge.url, token: bridge.token },
  );
  expect(errors).toEqual([]);
  return root;
}

const counts = (page: Page): Promise<Counts> => page.evaluate(() => window.harness.counts());

test("a file written by another program appears in the listing within a second", async ({ page }) => {
  await open(page);
  expect(await page.evaluate(() => window.harness.noteNames())).toEqual(["Mine.md"]);
  const before = await counts(page);

  const written = Date.now();
  writeFileSync(join(folder, "Outside.md"), "# Written by another program\n");
  writeFileSync(join(folder, "outside.txt"), "also\n");
  await expect.poll(() => page.evaluate(() => window.harness.noteNames()), { timeout: 1000, intervals: [25] }).toContain("Outside.md");
  await expect.poll(() => page.evaluate(() => window.harness.fileNames()), { timeout: 1000, intervals: [25] }).toContain("outside.txt");
  expect(Date.now() - written).toBeLessThan(1000);

  // The burst of changes was coalesced into one refresh of each listing.
  await page.waitForTimeout(800);
  const after = await counts(page);
  expect(after.changes).toBeGreaterThan(before.changes);
  expect([after.noteListings - before.noteListings, after.fileListings - before.fileListings]).toEqual([1, 1]);
  await page.evaluate(() => window.harness.stop());
});

test("the page's own save refreshes nothing while its echo arrives", async ({ page }) => {
  await open(page);
  await page.waitForTimeout(600); // let the opening settle
  const before = await counts(page);

  await page.evaluate(() => window.harness.save("Mine.md", "second\n"));
  expect(readFileSync(join(folder, "Mine.md"), "utf8")).toContain("second\n");
  // The echo arrives, yet inside the self-write window no listing is fetched again.
  await expect.poll(async () => (await counts(page)).changes, { timeout: 1000 }).toBeGreaterThan(before.changes);
  await page.waitForTimeout(1500);
  const inWindow = await counts(page);
  expect([inWindow.noteListings, inWindow.fileListings]).toEqual([before.noteListings, before.fileListings]);
  // The saved note went to the front of the cached listing without a fetch.
  expect(await page.evaluate(() => window.harness.noteNames())).toContain("Mine.md");

  // When the window ends, at most the one deferred look follows, whatever the number of echoes.
  await page.waitForTimeout(1500);
  const later = await counts(page);
  expect(later.noteListings - before.noteListings).toBeLessThanOrEqual(1);
  expect(later.fileListings - before.fileListings).toBeLessThanOrEqual(1);
  await page.evaluate(() => window.harness.stop());
});

test("another program's change that arrives right after the page's own save still shows once the window ends", async ({ page }) => {
  await open(page);
  await page.evaluate(() => window.harness.save("Mine.md", "third\n"));
  const saved = Date.now();
  await page.waitForTimeout(300);
  writeFileSync(join(folder, "During the save.md"), "# Meanwhile\n");
  await expect.poll(() => page.evaluate(() => window.harness.noteNames()), { timeout: 3000, intervals: [25] }).toContain("During the save.md");
  // Not before the self-write window ends, and soon after it.
  expect(Date.now() - saved).toBeGreaterThanOrEqual(1900);
  expect(Date.now() - saved).toBeLessThan(2800);
  await page.evaluate(() => window.harness.stop());
});
