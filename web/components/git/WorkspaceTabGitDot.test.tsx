import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act } from "react";
import { afterEach, describe, expect, it } from "vitest";

import { reactRoot } from "@/components/testing";
import { installFakeShell } from "@/lib/client/testing";

import { WorkspaceTabGitDot } from "./WorkspaceTabGitDot";

const view = reactRoot();
afterEach(() => delete window.__ORVANE__);

async function dot(changedCount: number, prs: number | null, desktop = true) {
  if (desktop)
    installFakeShell(async (cmd) => {
      if (cmd === "git_info") return { isRepo: true, branch: "main", dirty: changedCount > 0, changedCount, ahead: 0, behind: 0, remote: "origin" };
      if (cmd === "git_pr_count") return { provider: "github", count: prs };
      return null;
    });
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  await view.render(
    <QueryClientProvider client={client}>
      <WorkspaceTabGitDot root="/w/Notes" />
    </QueryClientProvider>,
  );
  for (let i = 0; i < 20; i++) await act(async () => new Promise((r) => setTimeout(r, 5)));
  const el = view.host.querySelector(".orv-wstab__dot");
  return el ? [el.className, el.getAttribute("aria-label")] : null;
}

describe("a workspace tab's git dot", () => {
  it.each([
    [3, 1, ["orv-wstab__dot orv-wstab__dot--both", "Uncommitted changes · open pull request"]],
    [3, 0, ["orv-wstab__dot orv-wstab__dot--dirty", "Uncommitted changes"]],
    [0, 2, ["orv-wstab__dot orv-wstab__dot--pr", "Open pull request"]],
    [0, null, null],
  ] as const)("%i changes and %s requests: %j", async (changes, prs, shown) => {
    expect(await dot(changes, prs)).toEqual(shown);
  });

  it("shows nothing off the desktop", async () => {
    expect(await dot(3, 1, false)).toBeNull();
  });
});
