import { QueryClientProvider } from "@tanstack/react-query";
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, expect, it } from "vitest";

import { createQueryClient } from "@/lib/client";
import { installFakeShell } from "@/lib/client/testing";

import { useGitChangeSummary, useGitPrCounts, useGitRepoList } from "./summaries";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const info = (isRepo: boolean, branch: string, changedCount: number) => ({
  isRepo,
  branch,
  dirty: changedCount > 0,
  changedCount,
  ahead: 0,
  behind: 0,
  remote: "",
});
const INFOS: Record<string, unknown> = { "/a": info(true, "main", 2), "/b": info(false, "", 9), "/c": info(true, "dev", 3) };
const COUNTS: Record<string, unknown> = { "/a": { provider: "github", count: null }, "/c": { provider: "gitlab", count: 4 } };

const shell = installFakeShell(async (cmd, args) => {
  const root = (args as { root: string }).root;
  return cmd === "git_info" ? INFOS[root] : (COUNTS[root] ?? { provider: null, count: null });
});
afterEach(() => shell.uninstall());

it("sums the repositories' changes, lists them in order and counts their open requests", async () => {
  let seen: unknown;
  function Probe() {
    seen = {
      summary: useGitChangeSummary(["/a", "/b", "/c"]),
      repos: useGitRepoList([
        { root: "/c", name: "C" },
        { root: "/b", name: "B" },
        { root: "/a", name: "A" },
      ]),
      counts: useGitPrCounts(["/a", "/c"]),
    };
    return null;
  }
  const host = document.createElement("div");
  const root = createRoot(host);
  await act(async () =>
    root.render(
      <QueryClientProvider client={createQueryClient()}>
        <Probe />
      </QueryClientProvider>,
    ),
  );
  await act(async () => new Promise((r) => setTimeout(r, 10)));
  expect(seen).toEqual({
    summary: { changedCount: 5, hasOpenPr: true },
    repos: [
      { root: "/c", name: "C", branch: "dev", changedCount: 3 },
      { root: "/a", name: "A", branch: "main", changedCount: 2 },
    ],
    counts: { "/a": 0, "/c": 4 },
  });
  // the request count is only asked of repositories
  expect(shell.calls.filter((c) => c.cmd === "git_pr_count" && (c.args as { root: string }).root === "/b")).toEqual([]);
  act(() => root.unmount());
});
