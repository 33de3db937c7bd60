import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";

import { chipText, mountBar, type MountedBar } from "@/components/workspace/statusbar/testing";
import type { StatusItem } from "@/lib/workspace";

import { gitChipParts, gitStatusItem, pullRequestChipText, type GitChip } from "./statusChip";

let bar: MountedBar | null = null;
afterEach(() => {
  bar?.unmount();
  bar = null;
});

const mount = (chip: GitChip | null, isDesktop = true) => (bar = mountBar([gitStatusItem(() => chip) as unknown as StatusItem<never>], isDesktop));

describe("git status chip", () => {
  it.each([
    [{ isRepo: true, branch: "main", ahead: 0, behind: 0 }, "main", ""],
    [{ isRepo: true, branch: "", ahead: 2, behind: 0 }, "detached", "↑2"],
    [{ isRepo: true, branch: "dev", ahead: 1, behind: 3 }, "dev", "↑1 ↓3"],
  ])("git %o → %s %s", (git, branch, arrows) => {
    expect(gitChipParts(git)).toEqual({ branch, arrows });
  });

  it("names pull requests by their host", () => {
    expect(pullRequestChipText({ provider: "github", count: 3 })).toEqual({ label: "PR", count: "3" });
    expect(pullRequestChipText({ provider: "gitlab", count: null })).toEqual({ label: "MR", count: "–" });
  });

  it("is left out outside a repository, and keeps the bar in a browser inside one", () => {
    mount({ git: { isRepo: false } }, false);
    expect(bar!.el.innerHTML).toBe("");
    bar!.unmount();
    mount({ git: { isRepo: true, branch: "main" } }, false);
    expect(bar!.el.querySelector(".orv-statusbar__git")).not.toBeNull();
  });

  it("shows the branch, the dirty dot, the arrows and the request count, and opens what is given", () => {
    const el = mount({ git: { isRepo: true, branch: "main", dirty: true, ahead: 0, behind: 2, remote: "origin" }, pullRequests: { provider: "gitlab", count: 4 } }).el;
    const chips = Array.from(el.querySelectorAll(".orv-statusbar__chip")).map((c) => c.className.split(" ")[1]);
    expect(chips).toEqual(["orv-statusbar__git", "orv-statusbar__pr"]);
    // git without a tree view: shown, but not a button
    const git = el.querySelector(".orv-statusbar__git")!;
    expect(git.tagName).toBe("SPAN");
    expect(chipText(git)).toBe("main ↓2");
    expect(git.querySelector(".orv-statusbar__dirty")).not.toBeNull();
    expect(git.getAttribute("title")).toBe("origin — Git tree (commit graph)");
    expect(chipText(el.querySelector(".orv-statusbar__pr"))).toBe("MR 4");

    bar!.unmount();
    const onOpenTree = vi.fn();
    const onOpenPullRequests = vi.fn();
    const open = mount({ git: { isRepo: true, branch: "dev" }, pullRequests: { provider: "github", count: 1 }, onOpenTree, onOpenPullRequests }).el;
    act(() => (open.querySelector(".orv-statusbar__git") as HTMLButtonElement).click());
    act(() => (open.querySelector(".orv-statusbar__pr") as HTMLButtonElement).click());
    expect([onOpenTree.mock.calls.length, onOpenPullRequests.mock.calls.length]).toEqual([1, 1]);
  });
});
