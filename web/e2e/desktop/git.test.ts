// The git client inside the real application: stage, commit and a file's diff on a real
// repository, through the desktop commands and the real back end; the rail item opens the git
// window for the workspace's repository and the status bar's branch chip the commit-graph dialog.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { bundle } from "../bundle";
import { openFolder } from "./steps";
import { inPage, until, useApp } from "./webdriver";

describe("the git client on the desktop", () => {
  const app = useApp();
  let repo: string;
  const git = (...args: string[]) => execFileSync("git", ["-C", repo, ...args], { encoding: "utf8" });

  beforeAll(async () => {
    repo = mkdtempSync(join(tmpdir(), "orvane-desktop-git-"));
    git("init", "-q", "-b", "main");
    git("config", "user.email", "desktop@orvane.test");
    git("config", "user.name", "Desktop Test");
    writeFileSync(join(repo, "notes.md"), "# Notes\n\nfirst\n");
    git("add", ".");
    git("commit", "-q", "-m", "Start");
    const code = await bundle("e2e/harness/git-panel.ts", "GitPanel");
    await app.session.execute(
      `const s = document.createElement("script"); s.textContent = arguments[0]; document.head.appendChild(s); return true;`,
      [code],
    );
  });

  afterAll(() => rmSync(repo, { recursive: true, force: true }));

  it("stages, commits and reads a file's diff through the real commands", async () => {
    writeFileSync(join(repo, "notes.md"), "# Notes\n\nsecond\n");
    writeFileSync(join(repo, "idea.md"), "# Idea\n");
    const result = await inPage<Record<string, unknown>>(
      app.session,
      `const c = window.GitPanel.gitClientFor(${JSON.stringify(repo)});
       const before = await c.getStatus();
       const diff = await c.getDiff("notes.md", false);
       const staged = await c.stage(["idea.md"]);
       const stagedDiff = await c.getDiff("idea.md", true);
       const committed = await c.commit("Add the idea", false);
       const after = await c.getStatus();
       const refused = await c.commit("", false);
       return {
         before: { branch: before.branch, unstaged: before.unstaged.map((f) => f.worktree + " " + f.path) },
         diff: diff.diff, stagedDiff: stagedDiff.diff, staged, committed: committed.ok,
         after: { staged: after.staged.length, unstaged: after.unstaged.map((f) => f.path) },
         refused: refused.ok,
       };`,
    );
    expect(result.before).toEqual({ branch: "main", unstaged: ["M notes.md", "? idea.md"] });
    expect(result.diff).toContain("-first\n+second");
    expect(result.stagedDiff).toContain("+# Idea");
    expect(result.staged).toEqual({ ok: true, output: expect.any(String) });
    expect(result.committed).toBe(true);
    expect(result.after).toEqual({ staged: 0, unstaged: ["notes.md"] });
    expect(result.refused).toBe(false);
    expect(git("log", "-1", "--format=%s").trim()).toBe("Add the idea");
    expect(git("show", "--name-only", "--format=", "HEAD").trim()).toBe("idea.md");
  }, 60_000);

  it("opens the git window from the rail and the commit graph from the status bar", async () => {
    await openFolder(app.session, repo);
    const waitFor = <T>(script: string, ok: (v: T) => boolean) => until(() => app.session.execute<T>(script), ok, 20_000);
    expect(await waitFor<boolean>(`const b = document.querySelector('[data-rail="git"]'); if (b) b.click(); return b != null;`, (v) => v)).toBe(true);
    const head = await waitFor<string>(
      `return document.querySelector('[role="dialog"][aria-label="Git workspace"] .orv-gitwin__branch')?.textContent ?? ""`,
      (t) => t !== "",
    );
    expect(head).toBe("main");
    expect(await waitFor<string>(`return document.querySelector(".orv-gitkg__row[data-hash] .orv-gitkg__subject")?.textContent ?? ""`, (t) => t !== "")).toBe(
      "Add the idea",
    );
    await app.session.execute(`document.querySelector('[data-rail="git"]').click(); return true;`);
    expect(await waitFor<boolean>(`return document.querySelector('[aria-label="Git workspace"]') == null`, (v) => v)).toBe(true);

    expect(await waitFor<boolean>(`const c = document.querySelector("button.orv-statusbar__git"); if (c) c.click(); return c != null;`, (v) => v)).toBe(true);
    const title = await waitFor<string>(`return document.querySelector(".orv-gittree__title")?.textContent ?? ""`, (t) => t !== "");
    expect(title).toBe("main — git tree");
    expect(await waitFor<number>(`return document.querySelectorAll(".orv-gittree .orv-gitkg__row").length`, (n) => n > 0)).toBe(2);
  }, 60_000);
});
