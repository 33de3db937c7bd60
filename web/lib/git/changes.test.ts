import { afterEach, beforeEach, describe, expect, it } from "vitest";

import { createQueryClient } from "@/lib/client";
import { installFakeShell } from "@/lib/client/testing";
import { lastSelfWrite, markSelfWrite, workspaceKeys } from "@/lib/workspace";

import { GIT_CHANGES, runGitChange, type GitChangeName } from "./changes";
import { gitKeys } from "./keys";

const ROOT = "/work/repo";
const VIEWS = ["status", "info", "graph", "diff"];
const LISTS = ["notes:list", "notes:index", "files:folders"];

let shell: ReturnType<typeof installFakeShell>;
beforeEach(() => {
  shell = installFakeShell(async () => ({ ok: false, output: "refused" }));
});
afterEach(() => shell.uninstall());

/** The cached queries a change made stale, by name. */
async function refreshedBy(name: GitChangeName): Promise<string[]> {
  const client = createQueryClient();
  const seeded: Array<[string, readonly unknown[]]> = [
    ["status", gitKeys.status(ROOT)],
    ["info", gitKeys.info(ROOT)],
    ["graph", gitKeys.graph(ROOT)],
    ["diff", gitKeys.diff(ROOT, "a.md", false)],
    ["pr", gitKeys.prCount(ROOT)],
    ["pr-list", gitKeys.prList(ROOT)],
    ["stashes", gitKeys.stashes(ROOT)],
    ["worktrees", gitKeys.worktrees(ROOT)],
    ["other root", gitKeys.status("/elsewhere")],
    ["notes:list", workspaceKeys.noteList(ROOT)],
    ["notes:index", workspaceKeys.linkIndex(ROOT)],
    ["files:folders", workspaceKeys.folderList(ROOT)],
  ];
  for (const [, key] of seeded) client.setQueryData(key, 1);
  markSelfWrite(0);
  await runGitChange(client, ROOT, name, (name === "commit" ? { message: "m", amend: false } : ["a.md"]) as never);
  await new Promise((r) => setTimeout(r, 0));
  const stale = seeded.filter(([, key]) => client.getQueryState(key)?.isInvalidated).map(([n]) => n);
  if (lastSelfWrite() !== 0) stale.push("own write");
  return stale;
}

describe("the git changes refresh exactly what they affect, also after a refusal", () => {
  it.each<[GitChangeName, string[]]>([
    ["stage", VIEWS],
    ["commit", VIEWS],
    ["discard", [...VIEWS, ...LISTS, "own write"]],
    ["push", [...VIEWS, "pr"]],
    ["createPr", [...VIEWS, "pr", "pr-list"]],
    ["stashPop", [...VIEWS, "stashes", ...LISTS, "own write"]],
    ["stashDrop", ["stashes"]],
    ["checkout", [...VIEWS, ...LISTS, "own write"]],
    ["removeWorktree", ["worktrees"]],
  ])("%s", async (name, expected) => {
    expect((await refreshedBy(name)).sort()).toEqual([...expected].sort());
  });

  it("covers every operation that changes a repository", () => {
    expect(Object.keys(GIT_CHANGES)).toHaveLength(17);
  });
});
