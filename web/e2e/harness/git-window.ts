// Mounts the git views the way the main window hosts them (the git window, the commit-graph
// dialog, the request list) over one repository, and times the window's first paint of the
// commit graph against a plain list of the same subjects. (No JSX: see menu-shortcuts.ts.)
import { QueryClientProvider } from "@tanstack/react-query";
import { createElement } from "react";
import { flushSync } from "react-dom";
import { createRoot, type Root } from "react-dom/client";

import { GitViewsHost } from "@/components/git";
import { GitFullView } from "@/components/git/testing";
import { createQueryClient } from "@/lib/client";
import { gitClientFor, gitQueries, gitViews, laneX, layoutGraph } from "@/lib/git";

import { plainTree, timeFirstPaint, timePlainTree, type Shown } from "./plain-markup";

export { gitViews };
// the large-change rounds time the window's diff pane and plain rows the way the panel's do
export { timeDiff, timePlainDiff, timePlainDiffScreen, timePlainList as timePlainFileRows } from "./git-panel";

const BOX = "position:fixed;inset:0;z-index:10;background:#fff";
const box = () => {
  const el = document.createElement("div");
  el.style.cssText = BOX;
  document.body.append(el);
  return el;
};

/** Each commit's lane in the graph's layout of `root`, and the lane's x in a graph cell. */
export async function lanesOf(root: string): Promise<{ col: Record<string, number>; x: Record<string, number>; head: string }> {
  const graph = await gitClientFor(root).getGraph();
  const col: Record<string, number> = {};
  const x: Record<string, number> = {};
  for (const row of layoutGraph(graph.commits).rows) {
    col[row.commit.hash] = row.col;
    x[row.commit.hash] = laneX(row.col);
  }
  return { col, x, head: graph.head ?? "" };
}

/** Shows the host of the git views; the tests open them through `gitViews`. */
export function mount(): void {
  createRoot(box()).render(
    createElement(QueryClientProvider, { client: createQueryClient() }, createElement(GitViewsHost, { root: "", isDesktop: false })),
  );
}

async function primed(root: string, withStatus = false) {
  const client = createQueryClient();
  await client.prefetchQuery(gitQueries.graph(root));
  if (withStatus) await client.prefetchQuery(gitQueries.status(root));
  for (const [q, v] of [
    ...(withStatus
      ? []
      : ([[gitQueries.status(root), { isRepo: true, branch: "main", ahead: 0, behind: 0, upstream: "", staged: [], unstaged: [], conflicted: [] }]] as const)),
    [gitQueries.tags(root), []],
    [gitQueries.stashes(root), []],
    [gitQueries.worktrees(root), []],
    [gitQueries.prList(root), { provider: null, items: [] }],
    [gitQueries.prCount(root), { provider: null, count: null }],
  ] as const)
    client.setQueryData(q.queryKey, v);
  return client;
}

/**
 * Times the git window on `root` with its graph read first (and its status, `withStatus`; else an
 * empty one): from mounting to the end of the first paint (timeFirstPaint) of the commit rows in
 * view with their graph cells and the source-control pane's file rows. Answers the milliseconds, the commit
 * rows and the file rows.
 */
export async function timeWindow(root: string, withStatus = false): Promise<{ ms: number; rows: number; files: number }> {
  const client = await primed(root, withStatus);
  const el = box();
  const reactRoot: Root = createRoot(el);
  const ms = await timeFirstPaint(() => {
    flushSync(() =>
      reactRoot.render(createElement(QueryClientProvider, { client }, createElement(GitFullView, { root, repos: [], onClose: () => {} }))),
    );
    void el.offsetHeight;
  });
  const rows = el.querySelectorAll(".orv-gitkg__row[data-hash] .orv-gitgraph__cell").length;
  const files = el.querySelectorAll(".orv-git__file, .orv-git__folder").length;
  shownWindow[withStatus ? 1 : 0] = { tree: plainTree(el.firstElementChild!), text: el.textContent };
  reactRoot.unmount();
  el.remove();
  client.clear();
  return { ms, rows, files };
}

/** The first screen each timeWindow painted last (without status, with status), as plain elements. */
const shownWindow: (Shown | null)[] = [null, null];

const rowsOf = (el: Element) => ({
  rows: el.querySelectorAll(".orv-gitkg__row[data-hash] .orv-gitgraph__cell").length,
  files: el.querySelectorAll(".orv-git__file, .orv-git__folder").length,
});

/**
 * The peer of timeWindow: the window's own first screen as the last timeWindow (`withStatus` as
 * there) painted it, header, sidebar, commit rows with their graph cells and labels, and the
 * source-control pane with its file rows, drawn again as plain elements under the same style
 * sheets, timed the same way. Answers the milliseconds, the commit rows, the file rows and whether
 * the text drawn is the window's own.
 */
export async function timePlainWindow(withStatus = false): Promise<{ ms: number; rows: number; files: number; same: boolean }> {
  const shown = shownWindow[withStatus ? 1 : 0];
  if (!shown) throw new Error("timeWindow first");
  const { ms, box, done } = await timePlainTree(shown.tree, BOX);
  const got = { ms, ...rowsOf(box), same: shown.text === box.textContent };
  done();
  return got;
}


/** The same page's bare baseline: the same commits' subjects as plain rows (the first `limit` of them). */
export async function timePlainList(root: string, limit = Infinity): Promise<{ ms: number; rows: number }> {
  const commits = (await gitClientFor(root).getGraph()).commits.slice(0, limit);
  const el = box();
  const reactRoot: Root = createRoot(el);
  const ms = await timeFirstPaint(() => {
    flushSync(() =>
      reactRoot.render(
        createElement(
          "div",
          { style: { overflow: "auto", height: "100%" } },
          commits.map((c) => createElement("div", { key: c.hash, className: "plain-row", style: { height: 30 } }, c.subject)),
        ),
      ),
    );
    void el.offsetHeight;
  });
  const rows = el.querySelectorAll(".plain-row").length;
  reactRoot.unmount();
  el.remove();
  return { ms, rows };
}
