// Mounts the source-control panel in a page over one repository, the way the git window hosts
// it, and hands the git client to tests that drive the operations themselves. (No JSX: see
// menu-shortcuts.ts.)
import { QueryClientProvider } from "@tanstack/react-query";
import { createElement } from "react";
import { createRoot, type Root } from "react-dom/client";
import { flushSync } from "react-dom";

import { DiffPane, SourceControlPanel } from "@/components/git";
import { createQueryClient } from "@/lib/client";
import { DIFF_MODE_KEY, FILE_TREE_KEY, diffLines, gitClientFor, gitQueries } from "@/lib/git";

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

/**
 * Times painting `root`'s status in the panel, its files as a tree or a list: the status is read
 * first, then the panel is mounted on it and the time runs to the frame after the first paint of
 * every row. Answers the milliseconds and the number of file and folder rows shown.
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
  const start = performance.now();
  flushSync(() => reactRoot.render(createElement(QueryClientProvider, { client }, createElement(SourceControlPanel, { root, open: true }))));
  void box.offsetHeight;
  await frame();
  const ms = performance.now() - start;
  const rows = box.querySelectorAll(".orv-git__file, .orv-git__folder").length;
  reactRoot.unmount();
  box.remove();
  client.clear();
  return { ms, rows };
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
  const start = performance.now();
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
  await frame();
  const ms = performance.now() - start;
  const rows = box.querySelectorAll(".orv-git__file").length;
  reactRoot.unmount();
  box.remove();
  return { ms, rows };
}

/**
 * Times a file's working-tree diff in the diff pane: the diff is read first and the pane mounted
 * on it (a large one offers "Show anyway"); the time runs from pressing that button, or from
 * mounting when there is none, to the frame after the first screen is painted. Answers the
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
  let start = performance.now();
  flushSync(() => reactRoot.render(createElement(QueryClientProvider, { client }, pane)));
  const offer = [...box.querySelectorAll("button")].find((b) => b.textContent === "Show anyway");
  if (offer) {
    await frame();
    start = performance.now();
    flushSync(() => offer.click());
  }
  void box.offsetHeight;
  await frame();
  const ms = performance.now() - start;
  const rows = box.querySelectorAll(".orv-git__diff-line, .orv-gitdiff-split__row, .orv-gitdiff-split__separator").length;
  reactRoot.unmount();
  box.remove();
  client.clear();
  return { ms, rows, lines: diffLines(diff.diff).length, offered: offer != null };
}

/** The baseline of a diff's first screen: its first `rows` lines as plain rows, cut from the text in the timed part. */
export async function timePlainDiff(root: string, path: string, rows: number): Promise<{ ms: number; rows: number }> {
  const { diff } = await gitClientFor(root).getDiff(path, false);
  const box = document.createElement("div");
  box.style.cssText = "position:fixed;inset:0;z-index:10;background:#fff;overflow:auto;font:12px monospace";
  document.body.append(box);
  const reactRoot: Root = createRoot(box);
  const start = performance.now();
  const lines = diff.split("\n", rows);
  flushSync(() =>
    reactRoot.render(createElement("div", null, lines.map((line, i) => createElement("div", { key: i, className: "plain-line", style: { height: 18, whiteSpace: "pre" } }, line)))),
  );
  void box.offsetHeight;
  await frame();
  const ms = performance.now() - start;
  const drawn = box.querySelectorAll(".plain-line").length;
  reactRoot.unmount();
  box.remove();
  return { ms, rows: drawn };
}
