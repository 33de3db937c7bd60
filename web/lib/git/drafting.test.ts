import { describe, expect, it, vi } from "vitest";

import type { GitClient } from "./client";
import { draftCommitMessage, draftPullRequest, isAiConfigured, type GitWriters } from "./drafting";
import type { GitCommitContext, GitPrContext } from "./types";

const ROOT = "/work/repo";
const settings = { provider: "openai", apiKey: "sk" };
const writers = (): GitWriters & { writeCommitMessage: ReturnType<typeof vi.fn>; writePullRequest: ReturnType<typeof vi.fn> } => ({
  writeCommitMessage: vi.fn(async () => "Fix the login"),
  writePullRequest: vi.fn(async () => ({ title: "T", body: "" })),
});
const commitClient = (c: Partial<GitCommitContext>) =>
  ({ getCommitContext: async () => ({ branch: "main", staged: true, diff: "", files: [], recentSubjects: [], ...c }) }) as unknown as GitClient;
const prClient = (c: Partial<GitPrContext>) =>
  ({ getPrContext: async () => ({ branch: "feat/x", baseBranch: "main", commits: [], diffStat: "", diff: "", ...c }) }) as unknown as GitClient;

describe("the AI drafts", () => {
  it("hand the context with the root to the writer", async () => {
    const w = writers();
    await expect(draftCommitMessage(ROOT, settings, w, commitClient({ files: ["a.md"] }))).resolves.toBe("Fix the login");
    expect(w.writeCommitMessage).toHaveBeenCalledWith(settings, expect.objectContaining({ files: ["a.md"], root: ROOT }));
    await expect(draftPullRequest(ROOT, settings, w, prClient({ commits: ["one"] }))).resolves.toEqual({ title: "T", body: "" });
    expect(w.writePullRequest).toHaveBeenCalledWith(settings, expect.objectContaining({ baseBranch: "main", root: ROOT }));
  });

  it.each([
    [
      "no changes to describe",
      () => draftCommitMessage(ROOT, settings, writers(), commitClient({ diff: "  \n" })),
      "커밋 메시지로 작성할 변경사항이 없습니다.",
    ],
    [
      "no base branch",
      () => draftPullRequest(ROOT, settings, writers(), prClient({ baseBranch: "", branch: "" })),
      "베이스 브랜치를 찾지 못했거나 현재 브랜치(?)가 베이스 브랜치입니다.",
    ],
    [
      "the base branch itself",
      () => draftPullRequest(ROOT, settings, writers(), prClient({ branch: "main" })),
      "베이스 브랜치를 찾지 못했거나 현재 브랜치(main)가 베이스 브랜치입니다.",
    ],
    [
      "nothing beyond the base",
      () => draftPullRequest(ROOT, settings, writers(), prClient({ diff: " " })),
      "베이스 브랜치 대비 변경(커밋)이 없습니다.",
    ],
  ])("refuse %s", async (_case, run, message) => {
    await expect(run()).rejects.toThrow(message);
  });

  it.each([
    [null, false],
    [{ provider: null, apiKey: "k" }, false],
    [{ provider: "openai", apiKey: "  " }, false],
    [{ provider: "openai", apiKey: "k" }, true],
    [{ provider: "mlx-vlm", apiKey: "" }, true],
    [{ provider: "claude-cli", apiKey: "" }, true],
  ])("count %j as configured: %s", (s, configured) => {
    expect(isAiConfigured(s)).toBe(configured);
  });
});
