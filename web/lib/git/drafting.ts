// The two AI drafts of the git views, a commit message and a pull request's title and body. The
// writing itself belongs to the AI services, which hand their writers in here; until they have,
// drafting reads as not configured. Neither draft changes the repository or any cache.
import { useMutation } from "@tanstack/react-query";
import { useSyncExternalStore } from "react";

import { isCliProvider } from "@/lib/settings";

import { gitClientFor, type GitClient } from "./client";
import type { GitCommitContext, GitPrContext } from "./types";

/** The AI settings as the drafts need them: the chosen provider and its key. */
export interface GitAiSettings {
  provider: string | null;
  apiKey: string;
}

export interface GitWriters {
  writeCommitMessage(settings: GitAiSettings, context: GitCommitContext & { root: string }): Promise<string>;
  writePullRequest(settings: GitAiSettings, context: GitPrContext & { root: string }): Promise<{ title: string; body: string }>;
}

let writers: GitWriters | null = null;
const listeners = new Set<() => void>();

/** Hands the AI writers to the git views (null takes them back); answers the function that takes them back. */
export function registerGitWriters(next: GitWriters | null): () => void {
  writers = next;
  for (const l of listeners) l();
  return () => {
    if (writers !== next) return;
    writers = null;
    for (const l of listeners) l();
  };
}

export function gitWriters(): GitWriters | null {
  return writers;
}

export function useGitWriters(): GitWriters | null {
  return useSyncExternalStore(
    (l) => (listeners.add(l), () => void listeners.delete(l)),
    () => writers,
    () => writers,
  );
}

/** Whether the settings name a usable provider: the local model, a CLI agent, or any other with a key. */
export function isAiConfigured(settings: GitAiSettings | null | undefined): boolean {
  if (!settings?.provider) return false;
  return settings.provider === "mlx-vlm" || isCliProvider(settings.provider) || settings.apiKey.trim() !== "";
}

export const NOTHING_TO_COMMIT = "커밋 메시지로 작성할 변경사항이 없습니다.";
export const NO_PR_CHANGES = "베이스 브랜치 대비 변경(커밋)이 없습니다.";
export const noBaseBranch = (branch: string) => `베이스 브랜치를 찾지 못했거나 현재 브랜치(${branch || "?"})가 베이스 브랜치입니다.`;

const needWriters = (w: GitWriters | null): GitWriters => {
  if (!w) throw new Error("no AI writer is set up");
  return w;
};

export async function draftCommitMessage(
  root: string,
  settings: GitAiSettings,
  w: GitWriters | null,
  client: GitClient = gitClientFor(root),
): Promise<string> {
  const context = await client.getCommitContext();
  if (context.diff.trim() === "" && context.files.length === 0) throw new Error(NOTHING_TO_COMMIT);
  return needWriters(w).writeCommitMessage(settings, { ...context, root });
}

export async function draftPullRequest(
  root: string,
  settings: GitAiSettings,
  w: GitWriters | null,
  client: GitClient = gitClientFor(root),
): Promise<{ title: string; body: string }> {
  const context = await client.getPrContext();
  if (context.baseBranch === "" || context.baseBranch === context.branch) throw new Error(noBaseBranch(context.branch));
  if (context.commits.length === 0 && context.diff.trim() === "") throw new Error(NO_PR_CHANGES);
  return needWriters(w).writePullRequest(settings, { ...context, root });
}

/** The commit-message draft of `root`: mutate(settings) answers the text. */
export function useCommitMessageDraft(root: string, w: GitWriters | null) {
  return useMutation({ mutationFn: (settings: GitAiSettings) => draftCommitMessage(root, settings, w) });
}

/** The pull-request draft of `root`: mutate(settings) answers {title, body}. */
export function usePullRequestDraft(root: string, w: GitWriters | null) {
  return useMutation({ mutationFn: (settings: GitAiSettings) => draftPullRequest(root, settings, w) });
}
