// The mind-map editor in headless Chromium against the real bridge program: topics added with Tab
// and Enter, deleted with Delete, dragged to another parent, undone and redone are in the file on
// disk (unpacked and read back); the wheel zooms; the file opened again shows the same map.
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { expect, type Page, test } from "@playwright/test";
import JSZip from "jszip";

import { type RunningBridge, startBridge } from "../bridge-program";
import { bundle } from "../bundle";
import { ROOM } from "./room";

declare global {
  interface Window {
    MindmapHarness: typeof import("../harness/mindmap-editor");
    mindmap: Awaited<ReturnType<typeof import("../harness/mindmap-editor").mount>>;
  }
}

interface DiskTopic {
  id: string;
  title: string;
  children?: { attached: DiskTopic[] };
}

let bridge: RunningBridge;
let folder: string;
let script: Promise<string> | null = null;

// The harness carries the editor with everything its face brings (16 MB of script, put into the
// page at each open), and a case waits for the disk after every step: on two cores a case of seven
// round trips and two opens takes longer than the default half minute.
test.describe.configure({ timeout: 90_000 * ROOM });

test.beforeAll(async ({}, info) => {
  folder = mkdtempSync(join(tmpdir(), "orvane-pages-mindmap-"));
  bridge = await startBridge([folder], [new URL(info.project.use.baseURL!).origin]);
  script ??= bundle("e2e/harness/mindmap-editor.ts", "MindmapHarness", { styles: true });
  await script;
});

test.afterAll(async () => {
  await bridge?.stop();
  rmSync(folder, { recursive: true, force: true });
});

/** The active sheet's root topic as the file on disk holds it. */
async function onDisk(name: string): Promise<DiskTopic> {
  const zip = await JSZip.loadAsync(readFileSync(join(folder, name)));
  const sheets = JSON.parse(await zip.file("content.json")!.async("string"));
  return sheets[0].rootTopic;
}
const kids = (t: DiskTopic | undefined) => t?.children?.attached ?? [];
const titles = (t: DiskTopic | undefined) => kids(t).map((c) => c.title);
const find = (t: DiskTopic, title: string): DiskTopic | undefined =>
  t.title === title
    ? t
    : kids(t)
        .map((c) => find(c, title))
        .find(Boolean);

const MAP = {
  sheets: [
    {
      id: "s1",
      title: "Plan",
      structure: "logic-right",
      root: {
        id: "root",
        title: "Launch",
        children: [
          { id: "a", title: "Design", children: [] },
          { id: "b", title: "Build", children: [] },
          { id: "c", title: "Ship", children: [] },
        ],
      },
      relationships: [],
      extra: {},
    },
  ],
  activeSheetId: "s1",
};

/** A page of the export's origin with the editor mounted over `name`, which is first written from MAP when `fresh`. */
async function open(page: Page, name: string, errors: string[], fresh = true): Promise<void> {
  page.on("pageerror", (e) => errors.push(e.message));
  await page.context().grantPermissions(["local-network-access"]);
  await page.addInitScript((conn) => localStorage.setItem("orvane:bridge", conn), JSON.stringify({ url: bridge.url, token: bridge.token }));
  await page.route("**/mindmap.html", (route) =>
    route.fulfill({ contentType: "text/html", body: "<!doctype html><html><head></head><body></body></html>" }),
  );
  await page.goto("/mindmap.html");
  await page.addScriptTag({ content: await script! });
  await page.evaluate(
    async ({ url, token, name, map, fresh }) => {
      const res = await fetch(`${url}/api/fs/roots`, { headers: { Authorization: `Bearer ${token}` } });
      const root = ((await res.json()) as { roots: { path: string }[] }).roots[0].path;
      if (fresh) await window.MindmapHarness.seed(root, name, map as never);
      window.mindmap = await window.MindmapHarness.mount(root, name);
    },
    { url: bridge.url, token: bridge.token, name, map: MAP, fresh },
  );
  await expect(page.locator(".orv-mm__node")).not.toHaveCount(0);
}

const node = (page: Page, title: string) => page.locator(".orv-mm__node", { hasText: title });

test("Tab, Enter and Delete each change the file on disk", async ({ page }) => {
  const name = "keys.xmind";
  const errors: string[] = [];
  await open(page, name, errors);
  await node(page, "Design").click();
  await page.keyboard.press("Tab");
  await expect.poll(async () => kids(find(await onDisk(name), "Design")).length).toBe(1);
  await page.keyboard.type("Sketches");
  await page.keyboard.press("Enter");
  await expect.poll(async () => titles(find(await onDisk(name), "Design"))).toEqual(["Sketches"]);

  await page.keyboard.press("Enter");
  await expect.poll(async () => titles(find(await onDisk(name), "Design"))).toEqual(["Sketches", ""]);
  await page.keyboard.type("Mock-ups");
  await page.keyboard.press("Enter");
  await expect.poll(async () => titles(find(await onDisk(name), "Design"))).toEqual(["Sketches", "Mock-ups"]);

  await node(page, "Ship").click();
  await page.keyboard.press("Delete");
  await expect.poll(async () => titles(await onDisk(name))).toEqual(["Design", "Build"]);
  await expect(page.locator(".orv-mm__node--sel")).toHaveAttribute("data-topic-id", "root");
  // the file is on disk a moment before the save's answer clears the mark
  await expect.poll(() => page.evaluate(() => window.mindmap.dirty())).toBe(false);
  expect(new Set(await page.evaluate(() => window.mindmap.sheets()))).toEqual(new Set(["s1"]));
  expect(errors).toEqual([]);
});

test("a topic dragged onto another becomes its last child; the wheel zooms around the pointer", async ({ page }) => {
  const name = "drag.xmind";
  const errors: string[] = [];
  await open(page, name, errors);
  const from = (await node(page, "Ship").boundingBox())!;
  const to = (await node(page, "Design").boundingBox())!;
  await page.mouse.move(from.x + from.width / 2, from.y + from.height / 2);
  await page.mouse.down();
  await page.mouse.move(from.x + from.width / 2 + 4, from.y + from.height / 2, { steps: 2 });
  await expect(page.locator(".orv-mm__ghost")).toHaveCount(0);
  await page.mouse.move(to.x + to.width / 2, to.y + to.height / 2, { steps: 6 });
  await expect(page.locator(".orv-mm__ghost")).toHaveText("Ship");
  await expect(node(page, "Design")).toHaveClass(/orv-mm__node--drop/);
  await page.mouse.up();
  await expect.poll(async () => titles(find(await onDisk(name), "Design"))).toEqual(["Ship"]);
  expect(titles(await onDisk(name))).toEqual(["Design", "Build"]);
  await expect(page.locator(".orv-mm__node--sel")).toHaveText("Ship");

  // a topic dropped on its own subtree stays where it is
  const design = (await node(page, "Design").boundingBox())!;
  const ship = (await node(page, "Ship").boundingBox())!;
  await page.mouse.move(design.x + 10, design.y + design.height / 2);
  await page.mouse.down();
  await page.mouse.move(ship.x + 10, ship.y + ship.height / 2, { steps: 6 });
  await expect(node(page, "Ship")).not.toHaveClass(/orv-mm__node--drop/);
  await page.mouse.up();
  const saves = await page.evaluate(() => window.mindmap.saves());

  const scale = page.locator(".orv-mm__scale");
  const percent = async () => Number((await scale.textContent())!.replace("%", ""));
  await scale.click(); // back to 100 %
  await expect(scale).toHaveText("100%");
  const build = node(page, "Build");
  const before = (await build.boundingBox())!;
  await page.mouse.move(before.x, before.y);
  await page.mouse.wheel(0, -100);
  await expect(scale).toHaveText("110%");
  const after = (await build.boundingBox())!;
  expect([Math.round(after.x - before.x), Math.round(after.y - before.y)]).toEqual([0, 0]);
  // with Control, as a touchpad pinch sends it: e^(−deltaY/100)
  await page.keyboard.down("Control");
  await page.mouse.wheel(0, 50);
  await page.keyboard.up("Control");
  await expect.poll(percent).toBe(Math.round(110 * Math.exp(-0.5)));
  await page.getByRole("button", { name: "Zoom in" }).click();
  await expect.poll(percent).toBe(Math.round(110 * Math.exp(-0.5) * 1.2));
  expect(await page.evaluate(() => window.mindmap.saves())).toBe(saves);
  expect(errors).toEqual([]);
});

test("undo and redo reach the file, and the file opened again shows the same map", async ({ page }) => {
  const name = "undo.xmind";
  const errors: string[] = [];
  await open(page, name, errors);
  await node(page, "Build").click();
  await page.keyboard.press("Delete");
  await expect.poll(async () => titles(await onDisk(name))).toEqual(["Design", "Ship"]);
  await page.keyboard.press("Control+z");
  await expect.poll(async () => titles(await onDisk(name))).toEqual(["Design", "Build", "Ship"]);
  await page.keyboard.press("Control+Shift+z");
  await expect.poll(async () => titles(await onDisk(name))).toEqual(["Design", "Ship"]);
  await page.keyboard.press("Control+z");
  await expect.poll(async () => titles(await onDisk(name))).toEqual(["Design", "Build", "Ship"]);
  await page.keyboard.press("Control+y");
  await expect.poll(async () => titles(await onDisk(name))).toEqual(["Design", "Ship"]);
  await page.getByRole("combobox", { name: "Structure" }).selectOption("org-down");
  await expect
    .poll(
      async () =>
        JSON.parse(await (await JSZip.loadAsync(readFileSync(join(folder, name)))).file("content.json")!.async("string"))[0].rootTopic.structureClass,
    )
    .toBe("org.xmind.ui.org-chart.down");

  const shown = async () => page.locator(".orv-mm__node").allTextContents();
  const before = await shown();
  await open(page, name, errors, false);
  expect(await shown()).toEqual(before);
  await expect(page.getByRole("combobox", { name: "Structure" })).toHaveValue("org-down");
  expect(errors).toEqual([]);
});
