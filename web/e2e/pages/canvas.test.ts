// The canvas viewer in headless Chromium against the real bridge program: a text node added with
// the toolbar, given its text in place and dragged with the mouse is in the file on disk, beside
// what the file held that the viewer does not know.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

import { expect, type Page, test } from "@playwright/test";

import { type RunningBridge, startBridge } from "../bridge-program";
import { bundle } from "../bundle";

declare global {
  interface Window {
    CanvasHarness: typeof import("../harness/canvas");
    canvas: Awaited<ReturnType<typeof import("../harness/canvas").mount>>;
  }
}

const STYLES = fileURLToPath(new URL("../../components/viewers/canvas/canvas.css", import.meta.url));
const EXISTING = { id: "old", type: "text", text: "Already here", x: 0, y: 0, width: 220, height: 120, styleAttributes: { shape: "pill" } };

let bridge: RunningBridge;
let folder: string;
let script: Promise<string> | null = null;

test.beforeAll(async ({}, info) => {
  folder = mkdtempSync(join(tmpdir(), "orvane-pages-canvas-"));
  bridge = await startBridge([folder], [new URL(info.project.use.baseURL!).origin]);
});

test.afterAll(async () => {
  await bridge?.stop();
  rmSync(folder, { recursive: true, force: true });
});

const onDisk = (name: string) => JSON.parse(readFileSync(join(folder, name), "utf8"));

/** A page of the export's origin with the canvas viewer's styles and the harness over `name`, nothing else. */
async function open(page: Page, name: string, errors: string[]): Promise<void> {
  script ??= bundle("e2e/harness/canvas.ts", "CanvasHarness");
  page.on("pageerror", (e) => errors.push(e.message));
  // a page made by the test counts as outside the machine: it may reach the bridge on loopback
  await page.context().grantPermissions(["local-network-access"]);
  await page.addInitScript((conn) => localStorage.setItem("orvane:bridge", conn), JSON.stringify({ url: bridge.url, token: bridge.token }));
  await page.route("**/canvas.html", (route) =>
    route.fulfill({ contentType: "text/html", body: "<!doctype html><html><head></head><body></body></html>" }),
  );
  await page.goto("/canvas.html");
  await page.addStyleTag({ path: STYLES });
  await page.addScriptTag({ content: await script });
  await page.evaluate(
    async ({ url, token, name }) => {
      const res = await fetch(`${url}/api/fs/roots`, { headers: { Authorization: `Bearer ${token}` } });
      const root = ((await res.json()) as { roots: { path: string }[] }).roots[0].path;
      window.canvas = await window.CanvasHarness.mount(root, name);
    },
    { url: bridge.url, token: bridge.token, name },
  );
}

test("a text node added, written and dragged is on disk where it was dropped, beside what the file held", async ({ page }) => {
  const name = "board.canvas";
  writeFileSync(join(folder, name), JSON.stringify({ version: "1.0", nodes: [EXISTING], edges: [], theirs: { kept: true } }));
  const errors: string[] = [];
  await open(page, name, errors);
  await expect(page.locator(".orv-canvas__scale")).toHaveText("100%");

  await page.getByRole("button", { name: "Text" }).click();
  const field = page.locator("textarea.orv-cnode__field");
  await expect(field).toBeFocused();
  await expect.poll(() => onDisk(name).nodes.length).toBe(2);
  const added = onDisk(name).nodes[1];
  expect(added).toMatchObject({ type: "text", text: "", width: 220, height: 120 });
  expect(added.id).toMatch(/^[0-9a-f]{16}$/);

  await field.fill("Hello, canvas");
  await page.keyboard.press("Control+Enter");
  await expect.poll(() => onDisk(name).nodes[1].text).toBe("Hello, canvas");

  const box = (await page.locator(`[data-node-id="${added.id}"]`).boundingBox())!;
  const start = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  await page.mouse.move(start.x, start.y);
  await page.mouse.down();
  await page.mouse.move(start.x + 60, start.y + 40, { steps: 4 });
  await page.mouse.move(start.x + 150, start.y + 90, { steps: 4 });
  await page.mouse.up();

  await expect.poll(() => onDisk(name).nodes[1].x).toBe(added.x + 150);
  const file = onDisk(name);
  expect(file).toEqual({
    version: "1.0",
    nodes: [EXISTING, { ...added, text: "Hello, canvas", x: added.x + 150, y: added.y + 90 }],
    edges: [],
    theirs: { kept: true },
  });
  expect(readFileSync(join(folder, name), "utf8")).toBe(JSON.stringify(file, null, 2));
  expect(await page.evaluate(() => [window.canvas.saves(), window.canvas.dirty()])).toEqual([3, false]);

  // opened again, the board shows what the file now holds
  await open(page, name, errors);
  await expect(page.locator(`[data-node-id="${added.id}"]`)).toHaveText("Hello, canvas");
  expect(errors).toEqual([]);
});

test("the wheel zooms at the pointer, and a selected node deleted with the keyboard takes its edges with it on disk", async ({ page }) => {
  const name = "edges.canvas";
  const other = { ...EXISTING, id: "other", text: "Other", y: 400 };
  const third = { ...EXISTING, id: "third", text: "Third", x: 400 };
  const edges = [
    { id: "e1", fromNode: "old", toNode: "other" },
    { id: "e2", fromNode: "other", toNode: "third" },
  ];
  writeFileSync(join(folder, name), JSON.stringify({ nodes: [EXISTING, other, third], edges }));
  const errors: string[] = [];
  await open(page, name, errors);
  await expect(page.locator(".orv-cedge")).toHaveCount(2);
  const node = page.locator('[data-node-id="old"]');
  const before = (await node.boundingBox())!;
  await page.mouse.move(before.x, before.y);
  await page.mouse.wheel(0, -100);
  await expect(page.locator(".orv-canvas__scale")).toHaveText("110%");
  // the corner under the pointer stays where it was
  const after = (await node.boundingBox())!;
  expect([Math.round(after.x - before.x), Math.round(after.y - before.y), Math.round(after.width)]).toEqual([0, 0, 242]);
  await page.getByRole("button", { name: "Fit" }).click();
  await expect(page.locator(".orv-canvas__scale")).toHaveText("100%");

  await page.locator('[data-node-id="old"]').click();
  await page.keyboard.press("Delete");
  await expect.poll(() => onDisk(name).nodes.map((n: { id: string }) => n.id)).toEqual(["other", "third"]);
  expect(onDisk(name).edges).toEqual([edges[1]]);
  await expect(page.locator(".orv-cedge")).toHaveCount(1);
  expect(errors).toEqual([]);
});
