(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, describe, expect, it, vi } from "vitest";

import type { GitClient } from "@/lib/git";
import { registerTerminalGitSource } from "@/lib/terminal";
import { GitFooter } from "@/components/terminal";

import { footerFiles, makeTerminalGitSource } from "./terminalSource";

// A git client answering fixed values for one repository folder.
function fakeClient(): GitClient {
  const status = {
    isRepo: true,
    branch: "feat",
    ahead: 2,
    behind: 1,
    upstream: "origin/feat",
    staged: [{ path: "b.ts", origPath: "a.ts", index: "R", worktree: " " }],
    unstaged: [{ path: "new.txt", origPath: "", index: "?", worktree: "?" }],
    conflicted: [{ path: "c.ts", origPath: "", index: "U", worktree: "U" }],
  };
  return {
    getInfo: async () => ({ isRepo: true, branch: "feat", dirty: true, changedCount: 3, ahead: 2, behind: 1, remote: "origin" }),
    getPrCount: async () => ({ provider: "gitlab", count: 4 }),
    listWorktrees: async () => [
      { path: "/r", branch: "main", head: "1", isMain: true, isCurrent: false, locked: false },
      { path: "/r-wt", branch: "feat", head: "2", isMain: false, isCurrent: true, locked: false },
    ],
    getStatus: async () => status,
    getDiff: vi.fn(async (path: string) => ({ path, diff: "@@ -1 +1 @@\n-a\n+b\n", binary: false })),
    getPrList: async () => ({ provider: "gitlab", items: [] }),
  } as unknown as GitClient;
}

let root: Root | null = null;
afterEach(() => {
  act(() => root?.unmount());
  root = null;
  document.body.innerHTML = "";
});

describe("terminal footer's git source", () => {
  it("orders the status rows conflicted, staged, unstaged and keeps a rename's source", async () => {
    const rows = footerFiles(await fakeClient().getStatus());
    expect(rows.map((r) => [r.group, r.path, r.oldPath ?? ""])).toEqual([
      ["conflicted", "c.ts", ""],
      ["staged", "b.ts", "a.ts"],
      ["unstaged", "new.txt", ""],
    ]);
  });

  it("fills the footer from the client: branch, sync counts, linked worktree and the request chip", async () => {
    const clientFor = vi.fn(fakeClient);
    const off = registerTerminalGitSource(makeTerminalGitSource(clientFor, () => true));
    const host = document.createElement("div");
    document.body.append(host);
    root = createRoot(host);
    const qc = new QueryClient();
    await act(async () => {
      root!.render(
        <QueryClientProvider client={qc}>
          <GitFooter folder="/r-wt/src" />
        </QueryClientProvider>,
      );
    });
    // the request count is asked once the folder reads as a repository
    for (let i = 0; i < 100 && !host.textContent?.includes("MR 4"); i++) {
      await act(async () => {
        await new Promise((r) => setTimeout(r, 20));
      });
    }
    const text = host.textContent ?? "";
    expect(text).toContain("feat");
    expect(text).toContain("↑2 ↓1");
    expect(text).toContain("MR 4");
    expect(host.querySelector(".orv-termstatus__worktree")?.hasAttribute("data-linked")).toBe(true);
    expect(clientFor).toHaveBeenCalledWith("/r-wt/src");
    off();
  });
});
