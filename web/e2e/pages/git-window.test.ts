// The git window in headless Chromium through the real bridge on a real repository with
// branches, a remote branch, a tag, a stash and a linked worktree, with fake gh and glab first on
// the bridge's PATH answering fixture requests: the sections list them, double-clicking a remote
// branch checks out its local name on disk, stash then pop round-trips a change, a request body's
// HTML and script links stay inert, and a GitLab repository's list reads "No open Merge Requests".
import { execFileSync } from "node:child_process";
import { chmodSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { expect, type Page, test } from "@playwright/test";

import { type RunningBridge, startBridge } from "../bridge-program";
import { bundleWithStyles } from "../bundle";
import { ROOM } from "./room";

type Harness = typeof import("../harness/git-window");
declare global {
  interface Window {
    GitWindow: Harness;
    hit?: number;
  }
}

let bridge: RunningBridge;
let base: string;
let repo: string;
let lab: string;
let roots: string[];
let harness: Promise<{ script: string; css: string }>;

const gitIn = (dir: string, ...args: string[]) => execFileSync("git", ["-C", dir, ...args], { encoding: "utf8" });
const git = (...args: string[]) => gitIn(repo, ...args);

const REQUEST = {
  number: 12,
  title: "Add the login page",
  headRefName: "feature/a",
  baseRefName: "main",
  author: { login: "mina" },
  url: "https://github.com/orvane/demo/pull/12",
  state: "OPEN",
  isDraft: false,
  updatedAt: "2026-03-01T10:00:00Z",
};
const DETAIL = {
  ...REQUEST,
  body: 'Body text <img src=x onerror="window.hit=1"> and <script>window.hit=2</script>\n\n[evil](javascript:window.hit=3) [docs](/orvane/demo/wiki)',
  createdAt: "2026-02-28T09:00:00Z",
  mergedAt: null,
  additions: 5,
  deletions: 1,
  changedFiles: 1,
  comments: [{ author: { login: "jun" }, body: '<a href="javascript:window.hit=4">tap</a> looks good', createdAt: "2026-03-01T11:00:00Z", url: "" }],
  reviews: [],
  files: [{ path: "login.md", additions: 5, deletions: 1 }],
};

function fakeTool(bin: string, name: string, body: string) {
  const file = join(bin, name);
  writeFileSync(file, `#!/bin/sh\n${body}\n`);
  chmodSync(file, 0o755);
}

test.describe.configure({ mode: "serial" });

test.beforeAll(async ({}, info) => {
  test.setTimeout(120_000 * ROOM);
  harness = bundleWithStyles("e2e/harness/git-window.ts", "GitWindow");
  base = mkdtempSync(join(tmpdir(), "orvane-pages-gitwin-"));
  repo = join(base, "demo");
  lab = join(base, "lab");
  for (const dir of [repo, lab]) {
    mkdirSync(dir);
    gitIn(dir, "init", "-q", "-b", "main");
    gitIn(dir, "config", "user.email", "pages@orvane.test");
    gitIn(dir, "config", "user.name", "Pages Test");
    writeFileSync(join(dir, "notes.md"), "# Notes\n\nfirst\n");
    gitIn(dir, "add", ".");
    gitIn(dir, "commit", "-q", "-m", "Start");
  }
  git("remote", "add", "origin", "https://github.com/orvane/demo.git");
  gitIn(lab, "remote", "add", "origin", "https://gitlab.com/orvane/lab.git");
  git("branch", "feature/a");
  git("branch", "feature/b");
  git("tag", "v1.0");
  writeFileSync(join(repo, "notes.md"), "# Notes\n\nsecond\n");
  git("commit", "-q", "-am", "Second");
  git("update-ref", "refs/remotes/origin/feature/a", "feature/a");
  writeFileSync(join(repo, "notes.md"), "# Notes\n\nstashed\n");
  git("stash", "push", "-q", "-m", "parked idea");
  git("worktree", "add", "-q", "-b", "side", join(base, "demo-side"));

  const bin = join(base, "bin");
  mkdirSync(bin);
  writeFileSync(join(base, "list.json"), JSON.stringify([REQUEST]));
  writeFileSync(join(base, "detail.json"), JSON.stringify(DETAIL));
  fakeTool(bin, "gh", `case "$1 $2" in\n"pr list") cat '${base}/list.json' ;;\n"pr view") cat '${base}/detail.json' ;;\n*) exit 1 ;;\nesac`);
  fakeTool(bin, "glab", `case "$1 $2" in\n"mr list") echo '[]' ;;\n*) exit 1 ;;\nesac`);
  bridge = await startBridge([repo, lab], [new URL(info.project.use.baseURL!).origin], { PATH: `${bin}:${process.env.PATH ?? "/usr/bin:/bin"}` });
  await harness;
});

test.afterAll(async () => {
  await bridge?.stop();
  rmSync(base, { recursive: true, force: true });
});

async function open(page: Page): Promise<string[]> {
  const { script, css } = await harness;
  const errors: string[] = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.addInitScript((conn) => localStorage.setItem("orvane:bridge", conn), JSON.stringify({ url: bridge.url, token: bridge.token }));
  await page.goto("/404.html");
  await page.addStyleTag({ content: css });
  await page.addScriptTag({ content: script });
  roots = await page.evaluate(
    async ({ url, token }) => {
      const res = await fetch(`${url}/api/fs/roots`, { headers: { Authorization: `Bearer ${token}` } });
      window.GitWindow.mount();
      return ((await res.json()) as { roots: { path: string }[] }).roots.map((r) => r.path);
    },
    { url: bridge.url, token: bridge.token },
  );
  return errors;
}
const rootOf = (name: string) => roots.find((r) => r.endsWith(`/${name}`))!;
const section = (page: Page, name: string) => page.locator(`section[aria-label="${name}"]`);

test("the sections list branches, remotes, requests, tags, stashes and worktrees; a remote branch checks out its local name", async ({ page }) => {
  const errors = await open(page);
  await page.evaluate((root) => window.GitWindow.gitViews.openWindow(root), rootOf("demo"));
  const win = page.getByRole("dialog", { name: "Git workspace" });
  const subjects = win.locator(".orv-gitkg__row[data-hash] .orv-gitkg__subject");
  await expect(subjects.filter({ hasText: /^(Second|Start)$/ })).toHaveText(["Second", "Start"]);
  const local = section(page, "Local");
  await expect(local.locator(".orv-gitkside__folder-row")).toContainText(["feature2"]);
  await expect(local.locator(".orv-gitkside__folder .orv-gitkside__branch-name")).toHaveText(["a", "b"]);
  await expect(section(page, "Remotes").locator(".orv-gitkside__branch-name")).toHaveText(["feature/a"]);
  await expect(section(page, "Open Pull / Merge Requests").locator(".orv-gitkside__pr")).toContainText(["#12Add the login pageopen"]);
  await expect(section(page, "Open Pull / Merge Requests").locator(".orv-gitkside__count")).toHaveText("1");
  await expect(section(page, "Tags")).toContainText("v1.0");
  await expect(section(page, "Stashes")).toContainText("parked idea");
  await expect(section(page, "Worktrees").locator(".orv-gitkside__worktree")).toContainText(["main", "side"]);

  await section(page, "Remotes").locator('[data-branch="origin/feature/a"]').dblclick();
  await expect.poll(() => git("rev-parse", "--abbrev-ref", "HEAD").trim()).toBe("feature/a");
  git("checkout", "-q", "main");
  expect(errors).toEqual([]);
});

test("every dot stands at its lane's x, in rows with labels of any width and in the working-tree row", async ({ page }) => {
  // a branch off the first commit gives a second lane; labels of several widths stand on rows
  git("switch", "-q", "-c", "topic/a-rather-long-branch-name", "feature/b");
  writeFileSync(join(repo, "topic.md"), "topic\n");
  git("add", "topic.md");
  git("commit", "-q", "-m", "Topic");
  git("tag", "a-tag-with-a-long-name");
  git("switch", "-q", "main");
  writeFileSync(join(repo, "wip.md"), "wip\n");
  const errors = await open(page);
  const lanes = await page.evaluate((root) => window.GitWindow.lanesOf(root), rootOf("demo"));
  await page.evaluate((root) => window.GitWindow.gitViews.openWindow(root), rootOf("demo"));
  const win = page.getByRole("dialog", { name: "Git workspace" });
  await expect(win.locator(".orv-gitkg__row[data-hash]").filter({ hasText: "Topic" })).toHaveCount(1);
  await expect(win.locator(".orv-gitkg__row--wip")).toHaveCount(1);
  const rows = await win.locator(".orv-gitkg__row").evaluateAll((els) =>
    els.map((row) => {
      const cell = row.querySelector(".orv-gitgraph__cell")!;
      const left = row.getBoundingClientRect().left + parseFloat(getComputedStyle(row).paddingLeft);
      const at = cell.getBoundingClientRect().left;
      const circle = cell.querySelector("circle");
      const offset = circle ? Number(circle.getAttribute("cx")) : Number(/at ([\d.]+)px/.exec(getComputedStyle(cell).backgroundImage)![1]);
      return { hash: row.getAttribute("data-hash"), labels: row.querySelectorAll(".orv-gitgraph__ref").length, dot: at + offset - left };
    }),
  );
  expect(rows.filter((r) => r.labels > 0).length).toBeGreaterThanOrEqual(3);
  expect(new Set(rows.filter((r) => r.hash).map((r) => lanes.col[r.hash!])).size).toBeGreaterThanOrEqual(2);
  for (const row of rows) {
    // the working-tree row stands in HEAD's lane
    const hash = row.hash ?? lanes.head;
    expect(row.dot, `${hash} with ${row.labels} labels`).toBe(lanes.x[hash]);
  }
  rmSync(join(repo, "wip.md"));
  git("branch", "-q", "-D", "topic/a-rather-long-branch-name");
  git("tag", "-d", "a-tag-with-a-long-name");
  expect(errors).toEqual([]);
});

test("Stash parks a change on disk and Pop brings it back", async ({ page }) => {
  writeFileSync(join(repo, "idea.md"), "# Idea\n");
  const errors = await open(page);
  await page.evaluate((root) => window.GitWindow.gitViews.openWindow(root), rootOf("demo"));
  const head = page.locator(".orv-gitwin__head");
  await expect(page.locator(".orv-gitkg__row--wip")).toContainText("Working-tree changes — 1 files");
  await head.getByRole("button", { name: "Stash", exact: true }).click();
  await expect(section(page, "Stashes").locator(".orv-gitkside__stash")).toHaveCount(2);
  expect(() => readFileSync(join(repo, "idea.md"))).toThrow();
  await head.getByRole("button", { name: "Pop", exact: true }).click();
  await expect(section(page, "Stashes").locator(".orv-gitkside__stash")).toHaveCount(1);
  expect(readFileSync(join(repo, "idea.md"), "utf8")).toBe("# Idea\n");
  await expect(section(page, "Stashes")).toContainText("parked idea");
  rmSync(join(repo, "idea.md"));
  expect(errors).toEqual([]);
});

test("a request's body and comments render without their HTML and script links", async ({ page }) => {
  const errors = await open(page);
  await page.evaluate((root) => window.GitWindow.gitViews.openWindow(root), rootOf("demo"));
  await section(page, "Open Pull / Merge Requests").locator(".orv-gitkside__pr").click();
  const detail = page.locator(".orv-gitkpr");
  await expect(detail.locator(".orv-gitkpr__title")).toHaveText("Add the login page");
  await expect(detail).toContainText("Body text");
  await expect(detail).toContainText("looks good");
  await expect(detail.locator("img, script, [onerror]")).toHaveCount(0);
  await expect(detail.locator("a")).toHaveCount(1);
  await expect(detail.locator("a")).toHaveAttribute("href", "https://github.com/orvane/demo/wiki");
  await detail.getByText("evil").click();
  await detail.getByText("looks good").click();
  expect(await page.evaluate(() => window.hit)).toBeUndefined();
  expect(errors).toEqual([]);
});

test("a GitLab repository's request list reads No open Merge Requests", async ({ page }) => {
  const errors = await open(page);
  await page.evaluate((root) => window.GitWindow.gitViews.openPrList(root), rootOf("lab"));
  const list = page.getByRole("dialog", { name: "Pull / Merge Requests" });
  await expect(list).toContainText("No open Merge Requests");
  await expect(list).toContainText("0 open");
  await page.mouse.click(5, 5);
  await expect(list).toHaveCount(0);
  expect(errors).toEqual([]);
});
