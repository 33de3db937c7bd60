// The source-control panel in headless Chromium through the real bridge on a real repository: the
// status shows, a file is staged and committed and the commit shows in the history, "Discard all
// changes" leaves a clean tree on disk, and a real diff shows inline and side by side.
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { expect, type Page, test } from "@playwright/test";

import { type RunningBridge, startBridge } from "../bridge-program";
import { bundleWithStyles } from "../bundle";
import { ROOM } from "./room";

type Harness = typeof import("../harness/git-panel");
declare global {
  interface Window {
    GitPanel: Harness;
  }
}

let bridge: RunningBridge;
let repo: string;
let side: string;
let trees: string;
let harness: Promise<{ script: string; css: string }>;

const git = (...args: string[]) => execFileSync("git", ["-C", repo, ...args], { encoding: "utf8" });

test.describe.configure({ mode: "serial" });

test.beforeAll(async ({}, info) => {
  test.setTimeout(90_000 * ROOM);
  // the panel's harness is bundled once, before any case's own time starts
  harness = bundleWithStyles("e2e/harness/git-panel.ts", "GitPanel");
  repo = mkdtempSync(join(tmpdir(), "orvane-pages-git-"));
  git("init", "-q", "-b", "main");
  git("config", "user.email", "pages@orvane.test");
  git("config", "user.name", "Pages Test");
  writeFileSync(join(repo, "notes.md"), "---\ntitle: Notes\n---\n# Notes\n\nfirst\n");
  git("add", ".");
  git("commit", "-q", "-m", "Start");
  // a second worktree, served by the bridge as a folder of its own
  side = `${repo}-side`;
  git("worktree", "add", "-q", "-b", "side", side);
  // new worktrees go into a folder the bridge was given: it refuses any other place
  trees = mkdtempSync(join(tmpdir(), "orvane-pages-trees-"));
  bridge = await startBridge([repo, side, trees], [new URL(info.project.use.baseURL!).origin]);
  await harness;
});

test.afterAll(async () => {
  await bridge?.stop();
  rmSync(repo, { recursive: true, force: true });
  for (const extra of [side, trees]) rmSync(extra, { recursive: true, force: true });
});

async function open(page: Page): Promise<string[]> {
  const { script, css } = await harness;
  const errors: string[] = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.addInitScript((conn) => localStorage.setItem("orvane:bridge", conn), JSON.stringify({ url: bridge.url, token: bridge.token }));
  await page.goto("/404.html");
  await page.addStyleTag({ content: css });
  await page.addScriptTag({ content: script });
  await page.evaluate(
    async ({ url, token }) => {
      const res = await fetch(`${url}/api/fs/roots`, { headers: { Authorization: `Bearer ${token}` } });
      window.GitPanel.mount(((await res.json()) as { roots: { path: string }[] }).roots[0].path);
    },
    { url: bridge.url, token: bridge.token },
  );
  return errors;
}

const section = (page: Page, name: string) => page.locator(`section[aria-label="${name}"]`);

test("a file is staged and committed, and the commit shows in the history", async ({ page }) => {
  writeFileSync(join(repo, "idea.md"), "# Idea\n");
  const errors = await open(page);
  await expect(page.locator(".orv-git__chip").first()).toHaveText("main");
  await expect(page.locator(".orv-git__changed")).toHaveText("1 changed");
  await expect(section(page, "Changes").locator(".orv-git__badge--untracked")).toHaveText("?");

  await page.getByRole("button", { name: "Stage: idea.md" }).click();
  await expect(section(page, "Staged").locator(".orv-git__file")).toHaveAttribute("title", "idea.md");
  await expect(section(page, "Changes")).toContainText("No changes");

  await page.getByPlaceholder("Commit message").fill("Add the idea");
  await page.getByRole("button", { name: /^Commit/ }).click();
  await expect(page.getByRole("status")).toHaveText("Committed");
  await expect(page.locator(".orv-git__changed")).toHaveText("Clean");
  expect(git("log", "-1", "--format=%s").trim()).toBe("Add the idea");

  await page.getByRole("button", { name: "History" }).click();
  await expect(page.locator(".orv-git__commit-row-item").first()).toContainText("Add the idea");
  await page.getByPlaceholder("Search commits…").fill("start");
  await expect(page.locator(".orv-git__commit-row-item")).toHaveCount(1);
  await expect(page.locator(".orv-git__commit-row-item")).toContainText("Start");
  expect(errors).toEqual([]);
});

test("Discard all changes of modified and untracked files leaves a clean tree on disk", async ({ page }) => {
  writeFileSync(join(repo, "notes.md"), "changed\n");
  writeFileSync(join(repo, "scratch.txt"), "scratch\n");
  const errors = await open(page);
  await expect(page.locator(".orv-git__changed")).toHaveText("2 changed");
  await page.getByRole("button", { name: "Discard all changes" }).click();
  const dialog = page.getByRole("alertdialog");
  await expect(dialog).toContainText("This action cannot be undone: Discard all changes (2 files)");
  await dialog.getByRole("button", { name: "Discard changes" }).click();
  await expect(page.getByRole("status")).toHaveText("Changes discarded");
  await expect(page.locator(".orv-git__changed")).toHaveText("Clean");
  expect(git("status", "--porcelain")).toBe("");
  expect(existsSync(join(repo, "scratch.txt"))).toBe(false);
  expect(readFileSync(join(repo, "notes.md"), "utf8")).toContain("first");
  expect(errors).toEqual([]);
});

test("a real diff shows inline and side by side, a deleted front-matter fence as a deletion", async ({ page }) => {
  writeFileSync(join(repo, "notes.md"), "title: Notes\n---\n# Notes\n\nsecond\n");
  const errors = await open(page);
  await section(page, "Changes").locator('.orv-git__file[title="notes.md"]').click();
  const dialog = page.getByRole("dialog");
  await expect(dialog.locator(".orv-git__diff-title")).toHaveText("notes.md");
  await expect(dialog.locator(".orv-git__tag")).toHaveText("Changes");
  await expect(dialog.locator(".orv-git__diff-line--meta").first()).toHaveText(/^diff --git/);
  await expect(dialog.locator(".orv-git__diff-line--del").first()).toHaveText("----");
  await expect(dialog.locator(".orv-git__diff-line--add")).toHaveText(["+second"]);

  await dialog.getByRole("button", { name: "Switch to split view" }).click();
  await expect(dialog.locator(".orv-gitdiff-split__separator--hunk")).toHaveCount(1);
  // old lines 1 ("---"), 6 ("first") deleted; the new "second" is line 5
  await expect(dialog.locator(".orv-gitdiff-split__cell--del")).toHaveText(["---", "first"]);
  await expect(dialog.locator(".orv-gitdiff-split__num--add")).toHaveText(["5"]);
  expect(await page.evaluate(() => localStorage.getItem("orvane:git-diff-mode"))).toBe("split");
  await page.mouse.click(5, 5);
  await expect(dialog).toHaveCount(0);
  git("checkout", "--", "notes.md");
  expect(errors).toEqual([]);
});

test("a worktree is chosen, created in a folder the bridge was given and removed, the panel following its folder", async ({ page }) => {
  const errors = await open(page);
  const chip = page.locator(".orv-git__worktree > .orv-git__chip");
  await expect(chip).toContainText("2");
  await chip.click();
  const menu = page.getByRole("menu", { name: "Worktrees" });
  await menu.getByRole("menuitem", { name: /side/ }).click();
  await expect(page.locator(".orv-git__branch > .orv-git__chip")).toHaveText("side");
  await expect(page.locator(".orv-git")).toHaveAttribute("data-folder", side);

  await chip.click();
  await menu.getByRole("menuitem", { name: "New worktree" }).click();
  await menu.getByPlaceholder("New branch name").fill("feature/login");
  await expect(menu.getByPlaceholder("Worktree path")).toHaveValue(`${repo}-feature-login`);
  const created = join(trees, "feature-login");
  await menu.getByPlaceholder("Worktree path").fill(created);
  await menu.getByRole("button", { name: "Create" }).click();
  await expect(page.getByRole("status")).toHaveText("Worktree created — feature-login");
  expect(git("worktree", "list")).toContain(created);

  await chip.click();
  await menu.getByRole("button", { name: `Remove worktree: ${side.split("/").pop()}` }).click();
  await page.getByRole("alertdialog").getByRole("button", { name: "Remove", exact: true }).click();
  await expect(page.getByRole("status")).toHaveText(`Worktree removed — ${side.split("/").pop()}`);
  await expect(page.locator(".orv-git")).toHaveAttribute("data-folder", /-git-[^/]+$/);
  await expect(page.locator(".orv-git__branch > .orv-git__chip")).toHaveText("main");
  expect(existsSync(side)).toBe(false);
  git("worktree", "remove", "--force", created);
  expect(errors).toEqual([]);
});
