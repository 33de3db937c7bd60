// Mounts the source-control panel in a page over one repository, the way the git window hosts
// it, and hands the git client to tests that drive the operations themselves. (No JSX: see
// menu-shortcuts.ts.)
import { QueryClientProvider } from "@tanstack/react-query";
import { createElement } from "react";
import { createRoot, type Root } from "react-dom/client";
import { flushSync } from "react-dom";

import { DiffPane, SourceControlPanel } from "@/components/git";
import { createQueryClient } from "@/lib/client";
import { DIFF_MODE_KEY, FILE_TREE_KEY, gitClientFor, gitQueries, isLargeDiff } from "@/lib/git";

import { plainTree, timeFirstPaint, timePlainTree, type Shown } from "./plain-markup";

export { gitClientFor };

/** Shows the panel of `root` in a full-page box. */
export function mount(root: string): void {
  const box = document.createElement("div");
  box.style.cssText = "position:fixed;inset:0;z-index:10;background:#fff";
  document.body.append(box);
  createRoot(box).render(
    createElement(QueryClientProvider, { client: createQueryClient() }, createElement(SourceControlPanel, { root, open: true })),
  );
}

const frame = () => new Promise<void>((r) => requestAnimationFrame(() => setTimeout(r, 0)));

/** The lines of a diff text (one final line break not counted), counted without splitting it. */
function lineCount(text: string): number {
  let n = 1;
  for (let at = text.indexOf("\n"); at >= 0 && at < text.length - 1; at = text.indexOf("\n", at + 1)) n++;
  return n;
}

/**
 * Times painting `root`'s status in the panel, its files as a tree or a list: the status is read
 * first, then the panel is mounted on it and the time runs to the end of the first paint of the
 * rows in view (timeFirstPaint). Answers the milliseconds and the number of file and folder rows shown.
 */
export async function timePanel(root: string, tree: boolean): Promise<{ ms: number; rows: number }> {
  localStorage.setItem(FILE_TREE_KEY, tree ? "1" : "0");
  const client = createQueryClient();
  await client.prefetchQuery(gitQueries.status(root));
  client.setQueryData(gitQueries.worktrees(root).queryKey, []);
  client.setQueryData(gitQueries.prCount(root).queryKey, { provider: null, count: null });
  const box = document.createElement("div");
  box.style.cssText = "position:fixed;inset:0;z-index:10;background:#fff";
  document.body.append(box);
  const reactRoot: Root = createRoot(box);
  const ms = await timeFirstPaint(() => {
    flushSync(() => reactRoot.render(createElement(QueryClientProvider, { client }, createElement(SourceControlPanel, { root, open: true }))));
    void box.offsetHeight;
  });
  const rows = box.querySelectorAll(".orv-git__file, .orv-git__folder").length;
  shownPanel = { tree: plainTree(box.firstElementChild!), text: box.textContent };
  reactRoot.unmount();
  box.remove();
  client.clear();
  return { ms, rows };
}

const BOX = "position:fixed;inset:0;z-index:10;background:#fff";
let shownPanel: Shown | null = null;
let shownDiff: Shown | null = null;

/**
 * The peer of timePanel: the panel's own first screen as the last timePanel painted it (header,
 * status line, commit box, section heads, the file rows with their badges, folder parts, names
 * and action buttons) drawn again as plain elements under the same style sheets, timed the same
 * way. Answers the milliseconds, the file rows and whether the text drawn is the panel's own.
 */
export async function timePlainPanel(): Promise<{ ms: number; rows: number; same: boolean }> {
  if (!shownPanel) throw new Error("timePanel first");
  const { ms, box, done } = await timePlainTree(shownPanel.tree, BOX);
  const got = { ms, rows: box.querySelectorAll(".orv-git__file, .orv-git__folder").length, same: shownPanel.text === box.textContent };
  done();
  return got;
}

/**
 * The peer of timeDiff: the diff pane's first screen as the last timeDiff painted it (its head,
 * and the rows in view with their line numbers, markers and text) drawn again as plain elements
 * under the same style sheets, timed the same way. Answers the milliseconds, the rows and whether
 * the text drawn is the pane's own.
 */
export async function timePlainDiffScreen(): Promise<{ ms: number; rows: number; same: boolean }> {
  if (!shownDiff) throw new Error("timeDiff first");
  const { ms, box, done } = await timePlainTree(shownDiff.tree, BOX);
  const got = {
    ms,
    rows: box.querySelectorAll(".orv-git__diff-line, .orv-gitdiff-split__row, .orv-gitdiff-split__separator").length,
    same: shownDiff.text === box.textContent,
  };
  done();
  return got;
}

/**
 * The baseline of the same page: the same files painted as a plain list of rows (badge, folder
 * part and name), with no panel around them.
 */
export async function timePlainList(root: string, limit = Infinity): Promise<{ ms: number; rows: number }> {
  const status = await gitClientFor(root).getStatus();
  const files = [...status.staged, ...status.unstaged].slice(0, limit);
  const box = document.createElement("div");
  box.style.cssText = "position:fixed;inset:0;z-index:10;background:#fff;overflow:auto;font-size:12px";
  document.body.append(box);
  const reactRoot: Root = createRoot(box);
  const ms = await timeFirstPaint(() => {
    flushSync(() =>
      reactRoot.render(
        createElement(
          "div",
          null,
          files.map((f) =>
            createElement(
              "div",
              { key: f.path, className: "orv-git__file", title: f.path },
              createElement("span", { className: "orv-git__badge" }, f.worktree),
              createElement("span", { className: "orv-git__dir" }, f.path.slice(0, f.path.lastIndexOf("/") + 1)),
              createElement("span", { className: "orv-git__name" }, f.path.slice(f.path.lastIndexOf("/") + 1)),
            ),
          ),
        ),
      ),
    );
    void box.offsetHeight;
  });
  const rows = box.querySelectorAll(".orv-git__file").length;
  reactRoot.unmount();
  box.remove();
  return { ms, rows };
}

/**
 * Times a file's working-tree diff in the diff pane: the diff is read first and the pane mounted
 * on it (a large one offers "Show anyway"); the time runs from pressing that button, or from
 * mounting when there is none, to the end of the first screen's paint (timeFirstPaint). Answers the
 * milliseconds, the rows drawn and the diff's lines.
 */
export async function timeDiff(root: string, path: string, split: boolean): Promise<{ ms: number; rows: number; lines: number; offered: boolean }> {
  localStorage.setItem(DIFF_MODE_KEY, split ? "split" : "inline");
  const client = createQueryClient();
  const diff = await client.fetchQuery(gitQueries.diff(root, path, false));
  const box = document.createElement("div");
  box.style.cssText = "position:fixed;inset:0;z-index:10;background:#fff";
  document.body.append(box);
  const reactRoot: Root = createRoot(box);
  const pane = createElement(DiffPane, { root, target: { kind: "file", path, staged: false } });
  const mount = () => {
    flushSync(() => reactRoot.render(createElement(QueryClientProvider, { client }, pane)));
    void box.offsetHeight;
  };
  const large = isLargeDiff(diff.diff);
  if (large) {
    mount();
    await frame();
  }
  const offer = [...box.querySelectorAll("button")].find((b) => b.textContent === "Show anyway");
  const ms = await timeFirstPaint(() => {
    if (!large) return mount();
    flushSync(() => offer?.click());
    void box.offsetHeight;
  });
  const rows = box.querySelectorAll(".orv-git__diff-line, .orv-gitdiff-split__row, .orv-gitdiff-split__separator").length;
  shownDiff = { tree: plainTree(box.firstElementChild!), text: box.textContent };
  reactRoot.unmount();
  box.remove();
  client.clear();
  return { ms, rows, lines: lineCount(diff.diff), offered: offer != null };
}

/** The baseline of a diff's first screen: its first `rows` lines as plain rows, cut from the text in the timed part. */
export async function timePlainDiff(root: string, path: string, rows: number): Promise<{ ms: number; rows: number }> {
  const { diff } = await gitClientFor(root).getDiff(path, false);
  const box = document.createElement("div");
  box.style.cssText = "position:fixed;inset:0;z-index:10;background:#fff;overflow:auto;font:12px monospace";
  document.body.append(box);
  const reactRoot: Root = createRoot(box);
  const ms = await timeFirstPaint(() => {
    const lines = diff.split("\n", rows);
    flushSync(() =>
      reactRoot.render(createElement("div", null, lines.map((line, i) => createElement("div", { key: i, className: "plain-line", style: { height: 18, whiteSpace: "pre" } }, line)))),
    );
    void box.offsetHeight;
  });
  const drawn = box.querySelectorAll(".plain-line").length;
  reactRoot.unmount();
  box.remove();
  return { ms, rows: drawn };
}
