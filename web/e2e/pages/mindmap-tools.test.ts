// The mind-map editor's tools in headless Chromium against the real bridge program: a branch
// copied in one map and pasted into another, a memo saved trimmed and removed when emptied, a
// floating note linked and dragged, a branch split off to a file of its own, and the unified mind
// map writing only the file whose sheet was edited. Each result is read back from the disk.
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { expect, type Locator, type Page, test } from "@playwright/test";
import JSZip from "jszip";

import { type RunningBridge, startBridge } from "../bridge-program";
import { bundle } from "../bundle";
import { ROOM } from "./room";

declare global {
  interface Window {
    MindmapTools: typeof import("../harness/mindmap-tools");
    roots: string[];
    logs: Record<string, { saves: number; split: string[] }>;
    union: { writes: string[]; closed: boolean };
  }
}

interface DiskTopic {
  id: string;
  title: string;
  notes?: { plain?: { content: string } };
  children?: { attached: DiskTopic[] };
}
interface DiskSheet {
  rootTopic: DiskTopic;
  "orvane:notes"?: Array<{ id: string; text: string; x: number; y: number; attachedTo?: string }>;
}

let bridge: RunningBridge;
let folder: string;
let unionFolder: string;
// one page for the file: the harness holds the editor's Markdown preview (with its diagram
// renderer) and takes long to load on a busy machine, so it is loaded once
let page: Page;
const errors: string[] = [];

test.describe.configure({ mode: "serial" });

test.beforeAll(async ({ browser }, info) => {
  test.setTimeout(180_000 * ROOM);
  folder = mkdtempSync(join(tmpdir(), "orvane-pages-mmtools-"));
  unionFolder = mkdtempSync(join(tmpdir(), "orvane-pages-mmunion-"));
  bridge = await startBridge([folder, unionFolder], [new URL(info.project.use.baseURL!).origin]);
  const script = await bundle("e2e/harness/mindmap-tools.ts", "MindmapTools", { styles: true });
  page = await browser.newPage();
  page.on("pageerror", (e) => errors.push(e.message));
  await page.context().grantPermissions(["local-network-access"]);
  await page.addInitScript((conn) => localStorage.setItem("orvane:bridge", conn), JSON.stringify({ url: bridge.url, token: bridge.token }));
  await page.route("**/mindmap-tools.html", (route) =>
    route.fulfill({ contentType: "text/html", body: "<!doctype html><html><head></head><body></body></html>" }),
  );
  await page.goto("/mindmap-tools.html");
  await page.addScriptTag({ content: script });
  await page.evaluate(
    async ({ url, token }) => {
      const res = await fetch(`${url}/api/fs/roots`, { headers: { Authorization: `Bearer ${token}` } });
      window.roots = ((await res.json()) as { roots: { path: string }[] }).roots.map((r) => r.path);
    },
    { url: bridge.url, token: bridge.token },
  );
});

test.beforeEach(async () => {
  errors.length = 0;
  await page.evaluate(() => {
    window.MindmapTools.unmountAll();
    window.logs = {};
  });
});

test.afterAll(async () => {
  await page?.close();
  await bridge?.stop();
  rmSync(folder, { recursive: true, force: true });
  rmSync(unionFolder, { recursive: true, force: true });
});

async function sheetsOn(path: string): Promise<DiskSheet[]> {
  const zip = await JSZip.loadAsync(readFileSync(path));
  return JSON.parse(await zip.file("content.json")!.async("string"));
}
const sheetOnDisk = async (name: string, dir = folder) => (await sheetsOn(join(dir, name)))[0];
const onDisk = async (name: string, dir = folder) => (await sheetOnDisk(name, dir)).rootTopic;
const kids = (t: DiskTopic | undefined) => t?.children?.attached ?? [];
const titles = (t: DiskTopic | undefined) => kids(t).map((c) => c.title);
const find = (t: DiskTopic, title: string): DiskTopic | undefined =>
  t.title === title
    ? t
    : kids(t)
        .map((c) => find(c, title))
        .find(Boolean);

const mapOf = (prefix: string, rootTitle: string, children: string[]) => ({
  sheets: [
    {
      id: `${prefix}s`,
      title: rootTitle,
      structure: "logic-right",
      root: { id: "root", title: rootTitle, children: children.map((title, i) => ({ id: `${prefix}${i}`, title, children: [] })) },
      relationships: [],
      extra: {},
    },
  ],
  activeSheetId: `${prefix}s`,
});

/** Writes the maps into the first folder and mounts each in its box. */
async function mount(maps: Array<{ name: string; box: string; place: "left" | "right" | "full"; map: unknown }>) {
  await page.evaluate(async (maps) => {
    for (const m of maps) {
      await window.MindmapTools.seed(window.roots[0], m.name, m.map as never);
      window.logs[m.box] = window.MindmapTools.mountMap(window.roots[0], m.name, m.box, m.place);
    }
  }, maps);
  for (const m of maps) await expect(page.locator(`#${m.box} .orv-mm__node`)).not.toHaveCount(0);
}

const node = (scope: Page | Locator, title: string) => scope.locator(".orv-mm__node", { hasText: title });
const menuItem = (page: Page, name: string) => page.locator(".orv-mm__menu").getByRole("menuitem", { name });

test("a branch copied in one map is pasted into another under the selected topic, with fresh ids", async () => {
  const from = { ...mapOf("a", "Launch", ["Design", "Build"]) };
  from.sheets[0].root.children[0].children = [{ id: "a9", title: "Sketches", children: [] }] as never;
  await mount([
    { name: "copy-from.xmind", box: "left", place: "left", map: from },
    { name: "copy-to.xmind", box: "right", place: "right", map: mapOf("b", "Roadmap", ["Q1", "Q2"]) },
  ]);
  await node(page.locator("#left"), "Design").click();
  await node(page.locator("#right"), "Q2").click();
  // the clipboard the copy filled, handed to the other map's paste
  const outline = await page.evaluate(() => {
    const dt = new DataTransfer();
    document
      .querySelector<HTMLElement>("#left .orv-mm__node[data-topic-id='a0']")!
      .closest(".orv-mm__stage")!
      .dispatchEvent(new ClipboardEvent("copy", { clipboardData: dt, bubbles: true, cancelable: true }));
    document
      .querySelector<HTMLElement>("#right .orv-mm__stage")!
      .dispatchEvent(new ClipboardEvent("paste", { clipboardData: dt, bubbles: true, cancelable: true }));
    return dt.getData("text/plain");
  });
  expect(outline).toBe("Design\n- Sketches");
  await expect.poll(async () => titles(find(await onDisk("copy-to.xmind"), "Q2"))).toEqual(["Design"]);
  const pasted = find(await onDisk("copy-to.xmind"), "Design")!;
  expect(titles(pasted)).toEqual(["Sketches"]);
  expect([pasted.id, kids(pasted)[0].id]).not.toContain("a0");

  // a clipboard that kept only the text: the branch remembered in memory is pasted under the root
  await page.locator("#right .orv-mm__stage").focus();
  await page.keyboard.press("Escape");
  await page.evaluate((text) => {
    const dt = new DataTransfer();
    dt.setData("text/plain", text);
    document
      .querySelector<HTMLElement>("#right .orv-mm__stage")!
      .dispatchEvent(new ClipboardEvent("paste", { clipboardData: dt, bubbles: true, cancelable: true }));
  }, outline);
  await expect.poll(async () => titles(await onDisk("copy-to.xmind"))).toEqual(["Q1", "Q2", "Design"]);
  // any other text pastes nothing (the two pastes were two saves)
  await expect.poll(() => page.evaluate(() => window.logs.right.saves)).toBe(2);
  await page.evaluate(() => {
    const dt = new DataTransfer();
    dt.setData("text/plain", "Design");
    document
      .querySelector<HTMLElement>("#right .orv-mm__stage")!
      .dispatchEvent(new ClipboardEvent("paste", { clipboardData: dt, bubbles: true, cancelable: true }));
  });
  await page.waitForTimeout(200);
  expect(await page.evaluate(() => window.logs.right.saves)).toBe(2);
  expect(errors).toEqual([]);
});

test("a memo is saved trimmed with its preview; emptied, it is removed", async () => {
  await mount([{ name: "memo.xmind", box: "full", place: "full", map: mapOf("m", "Launch", ["Design", "Build"]) }]);
  await node(page, "Design").click({ button: "right" });
  await menuItem(page, "Add memo").click();
  const field = page.getByRole("dialog", { name: "Memo" }).getByRole("textbox");
  await field.fill("   Check **the** budget  \n");
  await expect(page.locator(".orv-mm__memo-preview strong")).toHaveText("the");
  await page.getByRole("dialog", { name: "Memo" }).getByRole("button", { name: "Save" }).click();
  await expect.poll(async () => find(await onDisk("memo.xmind"), "Design")?.notes?.plain?.content).toBe("Check **the** budget");
  await expect(node(page, "Design").locator(".orv-mm__memo")).toHaveAttribute("title", "Check **the** budget");

  await node(page, "Design").click({ button: "right" });
  await menuItem(page, "Edit memo").click();
  await page.getByRole("dialog", { name: "Memo" }).getByRole("textbox").fill("  ");
  await page.keyboard.press("Control+Enter");
  await expect.poll(async () => find(await onDisk("memo.xmind"), "Design")?.notes).toBeUndefined();
  await expect(node(page, "Design").locator(".orv-mm__memo")).toHaveCount(0);
  expect(errors).toEqual([]);
});

test("a floating note is added, linked to a topic with its line, and dragged", async () => {
  await mount([{ name: "notes.xmind", box: "full", place: "full", map: mapOf("n", "Launch", ["Design", "Build"]) }]);
  await page.getByRole("button", { name: "Add floating note" }).click();
  await page.getByRole("textbox", { name: "Floating note" }).fill("Ask the printer");
  await page.keyboard.press("Control+Enter");
  const note = async () => (await sheetOnDisk("notes.xmind"))["orvane:notes"]?.[0];
  await expect.poll(async () => (await note())?.text).toBe("Ask the printer");

  // dragged off the topics it was added over (at the stage's centre)
  const before = (await note())!;
  const scale = Number((await page.locator(".orv-mm__scale").textContent())!.replace("%", "")) / 100;
  const box = (await page.locator(".orv-mm__fnote").boundingBox())!;
  await page.mouse.move(box.x + 20, box.y + 20);
  await page.mouse.down();
  await page.mouse.move(box.x + 23, box.y + 20);
  await page.mouse.move(box.x + 80, box.y + 220, { steps: 5 });
  await page.mouse.up();
  await expect.poll(async () => (await note())!.x).not.toBe(before.x);
  const after = (await note())!;
  expect(Math.abs(after.x - before.x - 60 / scale)).toBeLessThanOrEqual(1);
  expect(Math.abs(after.y - before.y - 200 / scale)).toBeLessThanOrEqual(1);

  await page.getByRole("button", { name: "Link to a node" }).click();
  await expect(page.getByRole("button", { name: "Click a node to link this note" })).toBeVisible();
  await node(page, "Build").click();
  await expect.poll(async () => (await note())?.attachedTo).toBe("n1");
  await expect(page.locator(".orv-mm__notelink")).toHaveCount(1);
  await page.locator(".orv-mm__fnote").click();
  await page.getByRole("button", { name: "Unlink from node" }).click();
  await expect.poll(async () => (await note())?.attachedTo).toBeUndefined();
  await expect(page.locator(".orv-mm__notelink")).toHaveCount(0);
  expect(errors).toEqual([]);
});

test("a branch split off to a new file is written beside the map, leaves it, and opens", async () => {
  mkdirSync(join(folder, "plans"), { recursive: true });
  await page.evaluate(async () => {
    const map = {
      sheets: [
        {
          id: "s",
          title: "S",
          structure: "logic-right",
          root: {
            id: "root",
            title: "Launch",
            children: [
              { id: "d", title: "Design: v2", children: [{ id: "d1", title: "Sketches", children: [] }] },
              { id: "b", title: "Build", children: [] },
            ],
          },
          relationships: [],
          extra: {},
        },
      ],
      activeSheetId: "s",
    };
    await window.MindmapTools.seed(window.roots[0], "plans/Design v2.xmind", map as never);
    await window.MindmapTools.seed(window.roots[0], "plans/launch.xmind", map as never);
    window.logs.full = window.MindmapTools.mountMap(window.roots[0], "plans/launch.xmind", "full");
  });
  await node(page, "Design: v2").click({ button: "right" });
  await menuItem(page, "Split off to new file").click();
  // the cleaned title is taken by a listed file: the next number
  await expect.poll(async () => page.evaluate(() => window.logs.full.split)).toEqual(["plans/Design v2 2.xmind"]);
  const made = await onDisk("plans/Design v2 2.xmind");
  expect([made.title, titles(made)]).toEqual(["Design: v2", ["Sketches"]]);
  await expect.poll(async () => titles(await onDisk("plans/launch.xmind"))).toEqual(["Build"]);
  await expect(page.locator(".orv-mm__node--sel")).toHaveAttribute("data-topic-id", "root");

  await page.evaluate(() => window.MindmapTools.mountMap(window.roots[0], "plans/Design v2 2.xmind", "opened"));
  await expect(page.locator("#opened .orv-mm__node--root")).toHaveText(/Design: v2/);
  expect(errors).toEqual([]);
});

test("in the union of three maps, an edit of one sheet writes that file only", async () => {
  const names = ["alpha.xmind", "beta.xmind", "gamma.xmind"];
  await page.evaluate(
    async ({ names, maps }) => {
      for (let i = 0; i < names.length; i++) await window.MindmapTools.seed(window.roots[1], names[i], maps[i] as never);
      window.union = window.MindmapTools.mountUnion([window.roots[1]]);
    },
    { names, maps: [mapOf("a", "Alpha", ["A1"]), mapOf("b", "Beta", ["B1"]), mapOf("g", "Gamma", ["G1"])] },
  );
  await expect(page.getByRole("dialog", { name: "Unified mindmap" })).toContainText("3 documents");
  const times = () => names.map((n) => statSync(join(unionFolder, n)).mtimeMs);
  const before = times();
  await page.locator(".orv-mm__sheets").getByText("beta", { exact: true }).click();
  await node(page, "B1").click();
  await page.keyboard.press("Tab");
  await page.keyboard.type("B2");
  await page.keyboard.press("Enter");
  await expect.poll(async () => titles(find(await onDisk("beta.xmind", unionFolder), "B1"))).toEqual(["B2"]);
  await page.waitForTimeout(600);
  expect(await page.evaluate(() => window.union.writes)).toEqual(["beta.xmind"]);
  const after = times();
  expect([after[0] === before[0], after[1] === before[1], after[2] === before[2]]).toEqual([true, false, true]);
  expect(readdirSync(unionFolder).sort()).toEqual(names);
  // the union's own write is not read back: the edit stays and nothing more is written
  await expect(node(page, "B2")).toHaveCount(1);
  await page.getByRole("button", { name: "Close" }).click();
  await expect.poll(() => page.evaluate(() => window.union.closed)).toBe(true);
  expect(await page.evaluate(() => window.union.writes)).toEqual(["beta.xmind"]);
  expect(errors).toEqual([]);
});
