import { QueryClientProvider } from "@tanstack/react-query";
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it } from "vitest";

import { createQueryClient } from "@/lib/client";
import { installFakeShell } from "@/lib/client/testing";
import type { GitFileStatus, GitStatus } from "@/lib/git";

import { SourceControlPanel } from "./SourceControlPanel";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const ROOT = "/work/repo";
const file = (path: string, index: string, worktree: string): GitFileStatus => ({ path, origPath: "", index, worktree });
let status: GitStatus;
let shell: ReturnType<typeof installFakeShell>;
let host: HTMLDivElement;
let root: Root;

beforeEach(() => {
  localStorage.clear();
  status = { isRepo: true, branch: "main", ahead: 0, behind: 0, upstream: "", staged: [file("a.md", "M", " ")], unstaged: [], conflicted: [] };
  shell = installFakeShell(async (cmd) => {
    if (cmd === "git_status") return status;
    if (cmd === "git_worktree_list") return [];
    if (cmd === "git_pr_count") return { provider: null, count: null };
    return { ok: true, output: "" };
  });
  host = document.createElement("div");
  document.body.append(host);
  root = createRoot(host);
});
afterEach(() => {
  act(() => root.unmount());
  host.remove();
  shell.uninstall();
});

async function mount() {
  await act(async () =>
    root.render(
      <QueryClientProvider client={createQueryClient()}>
        <SourceControlPanel root={ROOT} open />
      </QueryClientProvider>,
    ),
  );
  await act(async () => new Promise((r) => setTimeout(r, 0)));
}

const button = (text: string) => [...host.querySelectorAll("button")].find((b) => b.textContent?.startsWith(text))!;
const message = () => host.querySelector<HTMLTextAreaElement>("textarea")!;
async function type(el: HTMLTextAreaElement, value: string) {
  const set = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value")!.set!;
  await act(async () => {
    set.call(el, value);
    el.dispatchEvent(new Event("input", { bubbles: true }));
  });
}
const key = (el: Element, init: KeyboardEventInit) =>
  act(async () => void el.dispatchEvent(new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init })));
const commits = () => shell.calls.filter((c) => c.cmd === "git_commit");

describe("the commit box", () => {
  it("enables Commit once a message is typed for staged files, and for none only with amend", async () => {
    await mount();
    expect(button("Commit").disabled).toBe(true);
    await type(message(), "  Fix it  ");
    expect(button("Commit").disabled).toBe(false);
    expect(button("Commit").textContent).toBe("Commit1");

    status = { ...status, staged: [], unstaged: [file("b.md", " ", "M")] };
    await act(async () => void host.querySelector<HTMLButtonElement>('[aria-label="Refresh status"]')!.click());
    // The refreshed status arrives a few ticks after the click, later on a loaded machine.
    for (let i = 0; i < 100 && !button("Commit").disabled; i++) await act(async () => new Promise((r) => setTimeout(r, 10)));
    expect(button("Commit").disabled).toBe(true);
    await act(async () => void host.querySelector<HTMLInputElement>('input[type="checkbox"]')!.click());
    expect(button("Commit").disabled).toBe(false);
  });

  it("commits on Ctrl+Enter with the trimmed message, but not while an input method composes", async () => {
    await mount();
    await type(message(), "  Fix it  ");
    await key(message(), { key: "Enter", ctrlKey: true, isComposing: true });
    expect(commits()).toHaveLength(0);
    await key(message(), { key: "Enter", ctrlKey: true });
    expect(commits()).toEqual([{ cmd: "git_commit", args: { root: ROOT, message: "Fix it", amend: false } }]);
    expect(message().value).toBe("");
    expect(host.querySelector('[role="status"]')?.textContent).toBe("Committed");
  });

  it("shows a refused commit as the operation's failure with git's output", async () => {
    shell.uninstall();
    shell = installFakeShell(async (cmd) =>
      cmd === "git_status"
        ? status
        : cmd === "git_commit"
          ? { ok: false, output: "  nothing to commit\n" }
          : cmd === "git_worktree_list"
            ? []
            : { provider: null, count: null },
    );
    await mount();
    await type(message(), "x");
    await act(async () => void button("Commit").click());
    expect(host.querySelector('[role="alert"] strong')?.textContent).toBe("Commit failed");
    expect(host.querySelector('[role="alert"] pre')?.textContent).toBe("nothing to commit");
    expect(message().value).toBe("x");
  });

  it("shows the AI draft as not configured until a writer is handed in", async () => {
    await mount();
    const ai = host.querySelector<HTMLButtonElement>(".orv-git__icon--ai")!;
    expect(ai.title).toBe("Set up an AI provider in Settings first");
    expect(ai.disabled).toBe(true);
  });
});

it("asks before discarding all changes, naming how many files", async () => {
  status = { ...status, staged: [], unstaged: [file("a.md", " ", "M"), file("b.md", " ", "D"), file("new.md", "?", "?")] };
  await mount();
  await act(async () => void button("Discard all changes").click());
  expect(host.querySelector('[role="alertdialog"]')?.textContent).toContain("This action cannot be undone: Discard all changes (3 files)");
  expect(shell.calls.some((c) => c.cmd === "git_discard")).toBe(false);
  const confirm = [...host.querySelectorAll('[role="alertdialog"] button')].find((b) => b.textContent === "Discard changes") as HTMLButtonElement;
  await act(async () => void confirm.click());
  expect(shell.calls.find((c) => c.cmd === "git_discard")?.args).toEqual({ root: ROOT, paths: ["a.md", "b.md", "new.md"] });
});

describe("the change lists against what git lists", () => {
  const rows = () => [...host.querySelectorAll(".orv-git__file")];
  const named = (name: string) => rows().find((r) => r.querySelector(".orv-git__name")?.textContent === name) as HTMLElement | undefined;

  it("unstages a staged rename by both its paths, one by one and all at once", async () => {
    status = { ...status, staged: [{ path: "docs/new.md", origPath: "docs/old.md", index: "R", worktree: " " }, file("a.md", "M", " ")] };
    await mount();
    await act(async () => void host.querySelector<HTMLButtonElement>('[aria-label="Unstage: docs/new.md"]')!.click());
    await act(async () => void button("Unstage all").click());
    expect(shell.calls.filter((c) => c.cmd === "git_unstage").map((c) => c.args)).toEqual([
      { root: ROOT, paths: ["docs/new.md", "docs/old.md"] },
      { root: ROOT, paths: ["docs/new.md", "docs/old.md", "a.md"] },
    ]);
  });

  it("names an untracked folder by itself and opens it to its files on demand", async () => {
    status = { ...status, staged: [], unstaged: [file("web/new folder/", "?", "?")] };
    const inside = [file("web/new folder/a.md", "?", "?"), file("web/new folder/deep/b.md", "?", "?")];
    shell.uninstall();
    shell = installFakeShell(async (cmd, args) => {
      if (cmd === "git_status") return (args as { folder?: string }).folder ? { ...status, unstaged: inside } : status;
      if (cmd === "git_worktree_list") return [];
      if (cmd === "git_pr_count") return { provider: null, count: null };
      return { ok: true, output: "" };
    });
    localStorage.setItem("orvane:git-file-tree", "0");
    await mount();
    const folder = named("new folder/")!;
    expect(folder.querySelector(".orv-git__dir")?.textContent).toBe("web/");
    expect(shell.calls.some((c) => c.cmd === "git_status" && "folder" in (c.args as object))).toBe(false);
    await act(async () => void folder.click());
    await act(async () => new Promise((r) => setTimeout(r, 0)));
    expect(shell.calls.find((c) => c.cmd === "git_status" && "folder" in (c.args as object))?.args).toEqual({ root: ROOT, folder: "web/new folder/" });
    expect(rows().map((r) => r.querySelector(".orv-git__name")?.textContent)).toEqual(["new folder/", "a.md", "deep/b.md"]);
    // a file inside opens its own diff
    await act(async () => void named("a.md")!.click());
    await act(async () => new Promise((r) => setTimeout(r, 0)));
    expect(shell.calls.find((c) => c.cmd === "git_diff_file")?.args).toEqual({ root: ROOT, path: "web/new folder/a.md", staged: false });
  });

  it("says which kind each conflict is and marks submodules", async () => {
    status = {
      ...status,
      staged: [],
      conflicted: [file("both.md", "U", "U"), file("added.md", "A", "A"), file("gone.md", "D", "U")],
      unstaged: [{ ...file("lib", " ", "M"), submodule: "SC.." }],
    };
    await mount();
    const badges = [...host.querySelectorAll('[aria-label="Merge conflicts"] .orv-git__badge')];
    expect(badges.map((b) => [b.textContent, b.getAttribute("title"), b.className.includes("--conflict")])).toEqual([
      ["AA", "Added on both sides", true],
      ["UU", "Changed on both sides", true],
      ["DU", "Deleted here, changed on the other side", true],
    ]);
    expect(named("lib")!.querySelector(".orv-git__tag--submodule")?.textContent).toBe("Submodule");
  });

  it("offers a diff of several megabytes before drawing it, then draws only the rows in view", async () => {
    const big = `diff --git a/big.txt b/big.txt\n@@ -0,0 +1,200000 @@\n${"+0123456789 line\n".repeat(200_000)}`;
    status = { ...status, staged: [], unstaged: [file("big.txt", " ", "M")] };
    shell.uninstall();
    shell = installFakeShell(async (cmd, args) => {
      if (cmd === "git_status") return status;
      if (cmd === "git_diff_file") return { path: (args as { path: string }).path, diff: big, binary: false };
      if (cmd === "git_worktree_list") return [];
      if (cmd === "git_pr_count") return { provider: null, count: null };
      return { ok: true, output: "" };
    });
    await mount();
    await act(async () => void named("big.txt")!.click());
    await act(async () => new Promise((r) => setTimeout(r, 0)));
    expect(document.querySelector(".orv-git__large")?.textContent).toContain("This diff is 3.2 MB");
    expect(document.querySelectorAll(".orv-git__diff-line")).toHaveLength(0);
    await act(async () => void ([...document.querySelectorAll("button")].find((b) => b.textContent === "Show anyway") as HTMLButtonElement).click());
    const drawn = document.querySelectorAll(".orv-git__diff-line").length;
    expect(drawn).toBeGreaterThan(10);
    expect(drawn).toBeLessThan(200);
  });
});
