// The shared workspace contract in headless Chromium, against the page's own local storage and
// IndexedDB; and what only a real browser shows: the stored records and another tab's writes.
import { expect, type Page, test } from "@playwright/test";

import { bundle } from "../bundle";

type Harness = typeof import("../harness/workspace-contract");
declare global {
  interface Window {
    WorkspaceContract: Harness;
  }
}

let script: Promise<string> | null = null;

async function open(page: Page): Promise<void> {
  script ??= bundle("e2e/harness/workspace-contract.ts", "WorkspaceContract");
  await page.goto("/");
  await page.addScriptTag({ content: await script });
}

test("every contract check passes on browser storage", async ({ page }) => {
  await open(page);
  const results = await page.evaluate(() => window.WorkspaceContract.run("browser"));
  expect(results.length).toBeGreaterThan(5);
  for (const r of results) expect.soft(r, r.name).toEqual({ name: r.name, ok: true });
});

test("notes go to the local-storage map and files to IndexedDB records", async ({ page }) => {
  await open(page);
  const stored = await page.evaluate(async () => {
    const api = window.WorkspaceContract.browserWorkspaceApi("records");
    await api.createNote("Hello");
    await api.writeTextFile("docs/a.txt", "héllo");
    const map = JSON.parse(localStorage.getItem("orvane:webworkspace:records") ?? "null");
    const db = await new Promise<IDBDatabase>((resolve, reject) => {
      const r = indexedDB.open("orvane-files");
      r.onsuccess = () => resolve(r.result);
      r.onerror = () => reject(r.error);
    });
    const store = db.transaction("files").objectStore("files");
    const record = await new Promise<unknown>((resolve) => {
      const r = store.index("root").getAll("records");
      r.onsuccess = () => resolve(r.result);
    });
    const shape = { version: db.version, keyPath: store.keyPath, indexUnique: store.index("root").unique };
    db.close();
    return { map, record, shape };
  });
  expect(Object.keys(stored.map)).toEqual(["Hello.md"]);
  expect(stored.map["Hello.md"]).toMatchObject({
    markdown: expect.stringContaining("title: Hello"),
    sidecar: expect.any(String),
    modifiedMs: expect.any(Number),
  });
  expect(stored.shape).toEqual({ version: 1, keyPath: "key", indexUnique: false });
  expect(stored.record).toEqual([
    {
      key: "records\u0000docs/a.txt",
      root: "records",
      relPath: "docs/a.txt",
      base64: "aMOpbGxv",
      mime: "text/plain",
      size: 6,
      modifiedMs: expect.any(Number),
    },
  ]);
});

test("a note written in another tab is seen after its storage event; the cache serves until then", async ({ context }) => {
  const [a, b] = [await context.newPage(), await context.newPage()];
  await open(a);
  await open(b);
  const list = (p: Page) => p.evaluate(async () => (await window.WorkspaceContract.browserWorkspaceApi("tabs").listNotes()).map((n) => n.relPath));
  expect(await list(a)).toEqual([]);
  // Behind the API's back in this tab: the cached map still answers.
  await a.evaluate(() =>
    localStorage.setItem("orvane:webworkspace:tabs", JSON.stringify({ "Ghost.md": { markdown: "", sidecar: "", modifiedMs: 1 } })),
  );
  expect(await list(a)).toEqual([]);
  // Local storage reaches another tab's process a moment later: the other tab writes once it holds
  // the ghost, as a user's second tab would by then.
  await expect.poll(() => b.evaluate(() => localStorage.getItem("orvane:webworkspace:tabs") ?? "")).toContain("Ghost.md");
  // The other tab's write reaches this one as a storage event, which drops the cached copy.
  await b.evaluate(() => window.WorkspaceContract.browserWorkspaceApi("tabs").createNote("From B"));
  await expect.poll(() => list(a)).toEqual(["From B.md", "Ghost.md"]);
});
