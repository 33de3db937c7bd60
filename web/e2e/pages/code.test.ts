// Code files in headless Chromium through the real bridge, the viewer hosted as the document area
// hosts it: typed into across its own saves, a file loses no character, although the host reads
// the file back after every save and hands that text to the editor while typing goes on; a file
// shown read-only is coloured.
import { mkdtempSync, readFileSync, rmSync, writeFileSync, mkdirSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { expect, type Page, test } from "@playwright/test";

import { type RunningBridge, startBridge } from "../bridge-program";
import { bundleWithStyles } from "../bundle";

type Harness = typeof import("../harness/code-viewer");
declare global {
  interface Window {
    CodeViewerHarness: Harness;
    codeLog: ReturnType<Harness["mount"]>;
  }
}

const START = "export const start = 1;\n";

let bridge: RunningBridge;
let folder: string;
let harness: Promise<{ script: string; css: string }> | null = null;

test.describe.configure({ mode: "serial" });

test.beforeAll(async ({}, info) => {
  folder = mkdtempSync(join(tmpdir(), "orvane-pages-code-"));
  mkdirSync(join(folder, "src"));
  writeFileSync(join(folder, "src/main.ts"), START);
  writeFileSync(join(folder, "src/util.ts"), "export function twice(n: number): number {\n  return n * 2;\n}\n");
  bridge = await startBridge([folder], [new URL(info.project.use.baseURL!).origin]);
});

test.afterAll(async () => {
  await bridge?.stop();
  rmSync(folder, { recursive: true, force: true });
});

/** A page of the export's origin, connected to the bridge, showing `relPath` in the viewer. */
async function open(page: Page, relPath: string, editable: boolean, errors: string[]): Promise<void> {
  harness ??= bundleWithStyles("e2e/harness/code-viewer.ts", "CodeViewerHarness");
  const { script, css } = await harness;
  page.on("pageerror", (e) => errors.push(e.message));
  await page.addInitScript((conn) => localStorage.setItem("orvane:bridge", conn), JSON.stringify({ url: bridge.url, token: bridge.token }));
  // A page of the export that leaves the bridge alone (a page made up by the test would not be
  // let to reach a loopback address); the viewer covers it.
  await page.goto("/404.html");
  await page.addStyleTag({ content: css });
  await page.addScriptTag({ content: script });
  await page.evaluate(
    async ({ url, token, relPath, editable }) => {
      const res = await fetch(`${url}/api/fs/roots`, { headers: { Authorization: `Bearer ${token}` } });
      const root = ((await res.json()) as { roots: { path: string }[] }).roots[0].path;
      window.codeLog = window.CodeViewerHarness.mount(root, relPath, editable);
    },
    { url: bridge.url, token: bridge.token, relPath, editable },
  );
}

test("typing goes on across the file's own saves and every character reaches the disk", async ({ page }) => {
  // typed key by key with pauses past the save delay: on a busy machine this takes a while
  test.slow();
  const errors: string[] = [];
  // The file's read-back after each save takes its time (as from a slow disk), so that it arrives
  // while the next keys are typed.
  await page.route(
    (url) => url.href.startsWith(`${bridge.url}/api/file?`),
    async (route) => {
      const response = await route.fetch();
      if (route.request().method() === "GET") await new Promise((r) => setTimeout(r, 250));
      // a read-back the page itself dropped in the meantime has nobody left to answer
      await route.fulfill({ response }).catch(() => {});
    },
  );
  await open(page, "src/main.ts", true, errors);
  const content = page.locator(".cm-editor .cm-content");
  await expect(content).toContainText("export const start = 1;");
  await content.click();
  await page.keyboard.press("Control+End");

  let typed = "";
  for (const [i, chunk] of ["let first ", "and then more ", "typed during the save ", "and the last words"].entries()) {
    await page.keyboard.type(chunk, { delay: 20 });
    typed += chunk;
    // past the pause, so that the save starts; the next chunk is typed while it is read back
    if (i < 3) await page.waitForTimeout(820);
  }

  await expect.poll(() => readFileSync(join(folder, "src/main.ts"), "utf8"), { timeout: 5000 }).toBe(START + typed);
  await expect(content).toHaveText(`export const start = 1;${typed}`);
  const log = await page.evaluate(() => window.codeLog);
  // each pause saved, and the host handed its read-back to the editor while typing held new keys
  expect(log.saves).toBeGreaterThanOrEqual(4);
  expect(log.received.filter((r) => r.whileDirty).length).toBeGreaterThanOrEqual(1);
  expect(log.dirty).toBe(false);
  expect(errors).toEqual([]);
});

test("a file shown read-only is coloured", async ({ page }) => {
  const errors: string[] = [];
  await open(page, "src/util.ts", false, errors);
  const code = page.locator("pre.orv-fv__code > code");
  await expect(code).toHaveText("export function twice(n: number): number {\n  return n * 2;\n}\n");
  const keyword = code.locator(".hljs-keyword").first();
  await expect(keyword).toHaveText("export");
  const [plain, coloured] = await Promise.all([code.evaluate((e) => getComputedStyle(e).color), keyword.evaluate((e) => getComputedStyle(e).color)]);
  expect(coloured).not.toBe(plain);
  await expect(page.locator(".cm-editor")).toHaveCount(0);
  expect(errors).toEqual([]);
});
