// The assistant's tool executor in headless Chromium through the real bridge program on a
// temporary folder: a note created under a parent, a folder moved with each of its documents
// reported, a folder deleted, a mind map created and a topic added; each result read back from
// the disk.
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { expect, type Page, test } from "@playwright/test";
import JSZip from "jszip";

import { type RunningBridge, startBridge } from "../bridge-program";
import { bundle } from "../bundle";
import { ROOM } from "./room";

declare global {
  interface Window {
    AssistantTools: typeof import("../harness/assistant-tools");
    root: string;
  }
}

let bridge: RunningBridge;
let folder: string;
let page: Page;
const errors: string[] = [];

test.describe.configure({ mode: "serial" });

test.beforeAll(async ({ browser }, info) => {
  test.setTimeout(120_000 * ROOM);
  folder = mkdtempSync(join(tmpdir(), "orvane-pages-tools-"));
  bridge = await startBridge([folder], [new URL(info.project.use.baseURL!).origin]);
  const script = await bundle("e2e/harness/assistant-tools.ts", "AssistantTools");
  page = await browser.newPage();
  page.on("pageerror", (e) => errors.push(e.message));
  await page.context().grantPermissions(["local-network-access"]);
  await page.addInitScript((conn) => localStorage.setItem("orvane:bridge", conn), JSON.stringify({ url: bridge.url, token: bridge.token }));
  await page.route("**/assistant-tools.html", (route) =>
    route.fulfill({ contentType: "text/html", body: "<!doctype html><html><head></head><body></body></html>" }),
  );
  await page.goto("/assistant-tools.html");
  await page.addScriptTag({ content: script });
  await page.evaluate(
    async ({ url, token }) => {
      const res = await fetch(`${url}/api/fs/roots`, { headers: { Authorization: `Bearer ${token}` } });
      window.root = ((await res.json()) as { roots: { path: string }[] }).roots[0].path;
    },
    { url: bridge.url, token: bridge.token },
  );
});

test.afterEach(() => expect(errors).toEqual([]));

test.afterAll(async () => {
  await page?.close();
  await bridge?.stop();
  rmSync(folder, { recursive: true, force: true });
});

const run = (name: string, args: Record<string, unknown>) =>
  page.evaluate(({ name, args }) => window.AssistantTools.run(window.root, name, args), { name, args });

const note = (relPath: string, body: string) => {
  mkdirSync(join(folder, relPath, ".."), { recursive: true });
  writeFileSync(join(folder, relPath), `---\ntitle: ${relPath.replace(/^.*\//, "").replace(/\.md$/, "")}\n---\n\n${body}`);
};

test("create_note writes the note under its parent, with its content", async () => {
  note("Projects.md", "the parent");
  const r = await run("create_note", { name: "Road: map", parentRelPath: "Projects.md", content: "# Steps\n\nFirst." });
  expect(r).toEqual({ content: 'Created note "Projects/Road map.md".', wrote: ["Projects/Road map.md"] });
  const text = readFileSync(join(folder, "Projects/Road map.md"), "utf8");
  expect(text).toMatch(/^---\n[\s\S]*title: Road map\n[\s\S]*---\n\n# Steps\n\nFirst\.$/);
  expect((await run("read_note", { relPath: "Projects/Road map.md" })).content).toBe("# Steps\n\nFirst.");
});

test("move_folder reports each document it moved, and delete_folder removes the folder with them", async () => {
  note("Area/x.md", "x");
  note("Area/Deep/y.md", "y");
  writeFileSync(join(folder, "Area/table.csv"), "a,b\n1,2\n");
  const moved = await run("move_folder", { from: "Area", to: "Archive/Area" });
  expect(moved.content).toBe('Moved folder "Area" → "Archive/Area" (3 document(s)).');
  expect(moved.moved?.slice().sort((a, b) => a.from.localeCompare(b.from))).toEqual([
    { from: "Area/Deep/y.md", to: "Archive/Area/Deep/y.md" },
    { from: "Area/table.csv", to: "Archive/Area/table.csv" },
    { from: "Area/x.md", to: "Archive/Area/x.md" },
  ]);
  expect(moved).toMatchObject({ movedFolder: { from: "Area", to: "Archive/Area" }, foldersChanged: true });
  expect(existsSync(join(folder, "Area"))).toBe(false);
  expect(readFileSync(join(folder, "Archive/Area/Deep/y.md"), "utf8")).toContain("\ny");
  expect(readFileSync(join(folder, "Archive/Area/table.csv"), "utf8")).toBe("a,b\n1,2\n");

  const removed = await run("delete_folder", { relPath: "Archive" });
  expect(removed.content).toBe('Deleted folder "Archive" (3 document(s)).');
  expect(removed.removedFolder?.removedPaths.slice().sort()).toEqual(["Archive/Area/Deep/y.md", "Archive/Area/table.csv", "Archive/Area/x.md"]);
  expect(existsSync(join(folder, "Archive"))).toBe(false);
  expect(existsSync(join(folder, "Projects.md"))).toBe(true);
});

test("a mind map created and a topic added are in the file on disk, each write announced", async () => {
  const created = await run("create_mindmap", {
    name: "Plan",
    centralTopic: "Launch",
    parentFolder: "maps",
    branches: [{ title: "Design", children: ["Sketch"] }],
  });
  expect(created.content).toBe('Created mindmap "maps/Plan.xmind".');
  const read = JSON.parse((await run("read_mindmap", { relPath: "maps/Plan.xmind" })).content);
  const sheet = read.sheets[0];
  const design = sheet.root.children[0];
  const added = await run("add_mindmap_topic", {
    relPath: "maps/Plan.xmind",
    sheetId: sheet.id,
    parentTopicId: design.id,
    title: "Prototype",
    note: "by Friday",
  });
  expect(added.content).toMatch(/^Added topic "Prototype" \(\w+\) to "maps\/Plan\.xmind"\.$/);

  const zip = await JSZip.loadAsync(readFileSync(join(folder, "maps/Plan.xmind")));
  const [onDisk] = JSON.parse(await zip.file("content.json")!.async("string"));
  const titles = (t: { title: string; children?: { attached?: unknown[] } }): unknown => [
    t.title,
    ...(t.children?.attached ?? []).map((c) => titles(c as never)),
  ];
  expect(titles(onDisk.rootTopic)).toEqual(["Launch", ["Design", ["Sketch"], ["Prototype"]]]);
  expect(await page.evaluate(() => window.AssistantTools.announced)).toEqual(["maps/Plan.xmind", "maps/Plan.xmind"]);
});

test("paths out of the folder are refused with the file service's texts before the bridge is asked", async () => {
  writeFileSync(join(folder, "..", "outside-tools.txt"), "outside");
  try {
    expect(await run("read_file", { relPath: "../outside-tools.txt" })).toEqual({
      content: "invalid path: parent-dir traversal not allowed",
      isError: true,
    });
    expect(await run("write_text_file", { relPath: "/tmp/x.txt", content: "x" })).toEqual({
      content: "invalid path: must be relative",
      isError: true,
    });
  } finally {
    rmSync(join(folder, "..", "outside-tools.txt"), { force: true });
  }
});
