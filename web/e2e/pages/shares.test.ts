// Web shares in the real page over the real local bridge, against a stand-in share server on
// 127.0.0.1 that records every request: the password switch, a PDF's upload form, a folder
// share rebuilt after a save (its secret note left out), a refused token forgotten, a share whose
// note was deleted on disk, and the delete prompt that takes a page down.
import { mkdirSync, mkdtempSync, rmSync, unlinkSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { expect, type Page, test } from "@playwright/test";

import { type RunningBridge, startBridge } from "../bridge-program";
import { buildPdf } from "../pdf-fixture.mjs";
import { startShareServer, type ShareServer } from "../share-server.mjs";
import { seedWorkspace } from "./seed";

test.describe.configure({ mode: "serial" });

let bridge: RunningBridge;
let server: ShareServer;
let folder: string;

const SECRET_BODY = '```orvane-secret\n{"v":1,"kdf":{},"password":{},"data":{}}\n```\n';

test.beforeAll(async ({}, info) => {
  folder = mkdtempSync(join(tmpdir(), "orvane-shares-"));
  writeFileSync(join(folder, "Plan.md"), "---\ntitle: Plan\n---\n\nThe plan body\n");
  writeFileSync(join(folder, "Gone.md"), "---\ntitle: Gone\n---\n\nSoon deleted\n");
  writeFileSync(join(folder, "Drop.md"), "---\ntitle: Drop\n---\n\nDeleted from the tree\n");
  writeFileSync(join(folder, "report.pdf"), buildPdf({ pages: [{ lines: ["Report"] }] }));
  mkdirSync(join(folder, "docs"));
  writeFileSync(join(folder, "docs", "Alpha.md"), "---\ntitle: Alpha\n---\n\nAlpha text\n");
  writeFileSync(join(folder, "docs", "Hidden.md"), `---\ntitle: Hidden\nsecret: "v1"\n---\n\n${SECRET_BODY}`);
  writeFileSync(join(folder, "docs", "page.html"), "<p>page</p>");
  server = await startShareServer();
  bridge = await startBridge([folder], [new URL(info.project.use.baseURL!).origin]);
});

test.afterAll(async () => {
  await bridge?.stop();
  await server?.stop();
  rmSync(folder, { recursive: true, force: true });
});

async function open(page: Page, docs?: { tabs: string[]; active: string }, extra: Record<string, string> = {}) {
  await page.addInitScript(
    ([addresses, extra]) => {
      if (window !== window.top || sessionStorage.getItem("seeded-shares")) return;
      sessionStorage.setItem("seeded-shares", "1");
      localStorage.setItem("orvane:service-addresses", addresses);
      for (const [k, v] of Object.entries(JSON.parse(extra) as Record<string, string>)) localStorage.setItem(k, v);
    },
    [JSON.stringify({ shareServer: server.url }), JSON.stringify(extra)] as const,
  );
  await seedWorkspace(page, bridge, folder, docs);
  await page.goto("/");
}

const since = (n: number) => server.requests.slice(n).filter((r) => r.path !== "/api/shares/views");

async function openShareDialog(page: Page) {
  if (!(await page.locator(".orv-doctools").isVisible())) await page.locator(".orv-main__fab").click();
  await page.locator(".orv-pm__item--share").click();
  return page.getByRole("dialog", { name: "Share to web" });
}

test("the password switch: nothing sent for an empty field, kept when left empty, removed when off", async ({ page }) => {
  await open(page, { tabs: ["Plan.md"], active: "Plan.md" });
  await expect(page.locator(".orv-editor .bn-editor")).toContainText("The plan body", { timeout: 20_000 });
  let dialog = await openShareDialog(page);
  await expect(dialog.locator("textarea")).toHaveValue(/The plan body/);
  const before = server.requests.length;
  await dialog.getByRole("switch").check();
  await dialog.getByRole("button", { name: "Create share link" }).click();
  await expect(dialog.getByRole("alert")).toHaveText("Enter a password, or turn off the password requirement.");
  expect(since(before)).toEqual([]);

  await dialog.getByPlaceholder("Set a password").fill("pw-1");
  await dialog.getByRole("button", { name: "Create share link" }).click();
  await expect(dialog.locator(".orv-sharedlg__url")).toHaveValue(/http:\/\/share\.test\/p\//);
  const [created] = since(before);
  expect(created).toMatchObject({ method: "POST", path: "/api/shares", body: { title: "Plan", kind: "markdown", password: "pw-1", category: null } });
  expect(created.body.markdown).toContain("The plan body");
  await dialog.getByRole("button", { name: "Close" }).click();

  // the share has a password now: the switch is on and an empty field keeps it
  dialog = await openShareDialog(page);
  await expect(dialog.getByRole("switch")).toBeChecked();
  let at = server.requests.length;
  await dialog.getByRole("button", { name: "Update" }).click();
  await expect.poll(() => since(at).length).toBe(1);
  expect(since(at)[0].method).toBe("PATCH");
  expect("password" in since(at)[0].body).toBe(false);

  await dialog.getByRole("switch").uncheck();
  await expect(dialog.getByText("Saving will remove the password — anyone with the link can view.")).toBeVisible();
  at = server.requests.length;
  await dialog.getByRole("button", { name: "Update" }).click();
  await expect.poll(() => since(at).length).toBe(1);
  expect(since(at)[0].body.password).toBeNull();
  await expect(page.locator('.orv-page[data-path="Plan.md"] .orv-page__shared')).toBeVisible();
});

test("a PDF is uploaded as a multipart form with its fields", async ({ page }) => {
  await open(page, { tabs: ["report.pdf"], active: "report.pdf" });
  const dialog = await openShareDialog(page);
  await expect(dialog.getByText(/report\.pdf · \d/)).toBeVisible();
  await dialog.getByLabel("Category").fill("Docs");
  const at = server.requests.length;
  await dialog.getByRole("button", { name: "Create share link" }).click();
  await expect(dialog.locator(".orv-sharedlg__url")).toBeVisible();
  const [upload] = since(at);
  expect(upload).toMatchObject({ method: "POST", path: "/api/shares/file" });
  expect(upload.contentType).toMatch(/^multipart\/form-data; boundary=/);
  const field = (name: string) => new RegExp(`name="${name}"\\r\\n\\r\\n([^\\r]*)`).exec(upload.body)?.[1];
  expect([field("title"), field("kind"), field("category"), field("password")]).toEqual(["report", "pdf", "Docs", undefined]);
  expect(upload.body).toMatch(/name="file"; filename="report\.pdf"\r\nContent-Type: application\/pdf/);
  expect(upload.body).toContain("%PDF-");
});

test("a folder share leaves its secret note out and is rebuilt after a note in it is saved", async ({ page }) => {
  await open(page, { tabs: ["docs/Alpha.md"], active: "docs/Alpha.md" });
  await page.locator('.orv-page[data-folder-key="docs"]').first().click({ button: "right" });
  await page.getByRole("menuitem", { name: "Share folder to the web" }).click();
  const dialog = page.getByRole("dialog", { name: "Share to web" });
  await expect(dialog.getByText("2 documents")).toBeVisible();
  const at = server.requests.length;
  await dialog.getByRole("button", { name: "Create share link" }).click();
  await expect(dialog.locator(".orv-sharedlg__url")).toBeVisible();
  const [created] = since(at);
  expect(created.body.kind).toBe("folder");
  const bundle = JSON.parse(created.body.markdown) as { files: Array<{ path: string; markdown: string }> };
  expect(bundle.files.map((f) => f.path).sort()).toEqual(["Alpha.md", "page.html"]);
  await dialog.getByRole("button", { name: "Close" }).click();

  const shareId = [...server.shares.values()].find((s) => s.kind === "folder")!.id;
  await page.locator(".orv-editor .bn-editor[contenteditable=true] .bn-inline-content").last().click();
  await page.keyboard.press("End");
  await page.keyboard.type(" and more");
  await expect.poll(() => server.shares.get(shareId)?.content ?? "", { timeout: 8000 }).toContain("Alpha text and more");
  const content = JSON.parse(server.shares.get(shareId)!.content!) as { files: Array<{ path: string }> };
  expect(content.files.map((f) => f.path).sort()).toEqual(["Alpha.md", "page.html"]);
  expect(server.shares.get(shareId)!.content).not.toContain("orvane-secret");
});

test("a token found in clear is moved into sealed storage, and a 401 forgets it", async ({ page }) => {
  server.rejectToken("tok-refused");
  await open(page, { tabs: ["Gone.md"], active: "Gone.md" }, { access_token: "tok-refused" });
  await expect(page.locator(".orv-editor .bn-editor")).toContainText("Soon deleted", { timeout: 20_000 });
  const dialog = await openShareDialog(page);
  const at = server.requests.length;
  await dialog.getByRole("button", { name: "Create share link" }).click();
  await expect(dialog.getByRole("alert")).toHaveText("token refused");
  expect(since(at).map((r) => r.authorization)).toEqual(["Bearer tok-refused"]);
  const stored = await page.evaluate(() => Object.keys(localStorage).filter((k) => k === "access_token" || k.startsWith("orvane:credential:share")));
  expect(stored).toEqual([]);
  // without a token the server takes it
  await dialog.getByRole("button", { name: "Create share link" }).click();
  await expect(dialog.locator(".orv-sharedlg__url")).toBeVisible();
  expect(since(at).at(-1)!.authorization).toBeNull();
});

test("a share whose note was deleted on disk shows as deleted locally and cannot be revealed", async ({ page }) => {
  const entry = (relPath: string, shareId: string) => ({ root: folder, relPath, shareId, url: `http://share.test/p/${shareId}`, hasPassword: false, category: null });
  writeFileSync(join(folder, "Lost.md"), "---\ntitle: Lost\n---\n\nWill go\n");
  mkdirSync(join(folder, ".orvane"), { recursive: true });
  writeFileSync(
    join(folder, ".orvane", "shares.json"),
    JSON.stringify({ version: 1, updatedAt: Date.now() + 60_000, device: "web", data: [entry("Lost.md", "lost-1"), entry("Plan.md", "plan-1")] }),
  );
  unlinkSync(join(folder, "Lost.md"));
  await open(page);
  await page.locator('[data-rail="shares"]').click();
  const manager = page.getByRole("dialog", { name: "All web shares" });
  const lost = manager.locator(".orv-sharecard", { hasText: "Lost.md" });
  await expect(lost.locator(".orv-sharecard__badge--missing")).toHaveText("Deleted locally");
  await expect(lost.getByRole("button", { name: "Reveal in explorer" })).toHaveCount(0);
  const plan = manager.locator(".orv-sharecard", { hasText: "Plan.md" });
  await expect(plan.getByRole("button", { name: "Reveal in explorer" })).toBeVisible();
  await expect(plan.locator(".orv-sharecard__views")).toHaveText("7 views");
});

test("deleting a shared note asks, and agreeing takes its page down", async ({ page }) => {
  await open(page, { tabs: ["Drop.md"], active: "Drop.md" });
  await expect(page.locator(".orv-editor .bn-editor")).toContainText("Deleted from the tree", { timeout: 20_000 });
  const dialog = await openShareDialog(page);
  await dialog.getByRole("button", { name: "Create share link" }).click();
  await expect(dialog.locator(".orv-sharedlg__url")).toBeVisible();
  await dialog.getByRole("button", { name: "Close" }).click();
  const shareId = [...server.shares.values()].at(-1)!.id;

  const asked: string[] = [];
  page.on("dialog", (d) => {
    asked.push(d.message());
    void d.accept();
  });
  await page.locator('.orv-page[data-path="Drop.md"]').click({ button: "right" });
  await page.getByRole("menuitem", { name: "Delete" }).click();
  await expect.poll(() => server.shares.has(shareId)).toBe(false);
  expect(asked).toContain("This file has a public share link. Take the published page down too?\n\nOK: unpublish · Cancel: keep it public");
  expect(server.requests.some((r) => r.method === "DELETE" && r.path === `/api/shares/${shareId}`)).toBe(true);
  await expect.poll(() => page.evaluate(() => Object.entries(localStorage).filter(([k, v]) => k.startsWith("orvane:shared:") && v.includes("Drop.md")).length)).toBe(0);
});
