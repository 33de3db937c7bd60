// The two AI drafts of the git views, a commit message and a pull request's title and body. The
// writing itself belongs to the AI services, which provide it as the AI face's task
// `gitWritersTask` (`registerGitWriters`); until they have, drafting reads as not configured.
// Neither draft changes the repository or any cache.
import { useMutation } from "@tanstack/react-query";

import { aiTaskOf, defineAiTask, isUsableProfile, provideAiTask, useAiTask } from "@/lib/ai";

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

/** The git views' AI writers as a task of the AI face. */
export const gitWritersTask = defineAiTask<GitWriters>("git.writers");

/** Hands the AI writers to the git views; answers the function that takes them back. */
export function registerGitWriters(next: GitWriters): () => void {
  return provideAiTask(gitWritersTask, next);
}

/** Hands a question about the repository to the AI chat (the git window's "AI help", "Explain with AI", …). */
export type GitAskChat = (text: string) => void;

export const gitAskChatTask = defineAiTask<GitAskChat>("git.askChat");

/** The AI services' chat for the git window's questions; answers the function that takes it back. */
export function registerGitAskChat(next: GitAskChat): () => void {
  return provideAiTask(gitAskChatTask, next);
}

export function useGitAskChat(): GitAskChat | null {
  return useAiTask(gitAskChatTask);
}

export function gitWriters(): GitWriters | null {
  return aiTaskOf(gitWritersTask);
}

export function useGitWriters(): GitWriters | null {
  return useAiTask(gitWritersTask);
}

/** Whether the settings name a usable provider (the AI face's one rule). */
export function isAiConfigured(settings: GitAiSettings | null | undefined): boolean {
  return isUsableProfile(settings);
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
