// Mounts the git views the way the main window hosts them (the git window, the commit-graph
// dialog, the request list) over one repository, and times the window's first paint of the
// commit graph against a plain list of the same subjects. (No JSX: see menu-shortcuts.ts.)
import { QueryClientProvider } from "@tanstack/react-query";
import { createElement } from "react";
import { flushSync } from "react-dom";
import { createRoot, type Root } from "react-dom/client";

import { GitViewsHost } from "@/components/git";
import { GitFullView } from "@/components/git/window/GitFullView";
import { createQueryClient } from "@/lib/client";
import { gitClientFor, gitQueries, gitViews } from "@/lib/git";

export { gitViews };

const box = () => {
  const el = document.createElement("div");
  el.style.cssText = "position:fixed;inset:0;z-index:10;background:#fff";
  document.body.append(el);
  return el;
};

/** Shows the host of the git views; the tests open them through `gitViews`. */
export function mount(): void {
  createRoot(box()).render(
    createElement(QueryClientProvider, { client: createQueryClient() }, createElement(GitViewsHost, { root: "", isDesktop: false })),
  );
}

const frame = () => new Promise<void>((r) => requestAnimationFrame(() => setTimeout(r, 0)));

async function primed(root: string) {
  const client = createQueryClient();
  await client.prefetchQuery(gitQueries.graph(root));
  for (const [q, v] of [
    [gitQueries.status(root), { isRepo: true, branch: "main", ahead: 0, behind: 0, upstream: "", staged: [], unstaged: [], conflicted: [] }],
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
 * Times the git window on `root` with its graph read first: from mounting to the frame after the
 * first paint of every commit row with its graph cell. Answers the milliseconds and the rows.
 */
export async function timeWindow(root: string): Promise<{ ms: number; rows: number }> {
  const client = await primed(root);
  const el = box();
  const reactRoot: Root = createRoot(el);
  const start = performance.now();
  flushSync(() =>
    reactRoot.render(createElement(QueryClientProvider, { client }, createElement(GitFullView, { root, repos: [], onClose: () => {} }))),
  );
  void el.offsetHeight;
  await frame();
  const ms = performance.now() - start;
  const rows = el.querySelectorAll(".orv-gitkg__row[data-hash] .orv-gitgraph__cell").length;
  reactRoot.unmount();
  el.remove();
  client.clear();
  return { ms, rows };
}

/** The same page's baseline: the same commits' subjects as plain rows. */
export async function timePlainList(root: string): Promise<{ ms: number; rows: number }> {
  const { commits } = await gitClientFor(root).getGraph();
  const el = box();
  const reactRoot: Root = createRoot(el);
  const start = performance.now();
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
  await frame();
  const ms = performance.now() - start;
  const rows = el.querySelectorAll(".plain-row").length;
  reactRoot.unmount();
  el.remove();
  return { ms, rows };
}
