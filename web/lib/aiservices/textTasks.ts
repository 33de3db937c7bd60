// The text tasks handed to the features that offer them: the AI edit of a note's range and of an
// HTML page's region, and the git views' commit message and pull request. Each reads the chat
// profile of the document's or repository's folder (its keys loaded from the credential store
// first) when it runs.
import { commitMessageWithAi, editHtmlWithAi, editMarkdownWithAi, isUsableProfile, pullRequestTextWithAi, type ModelCallSettings } from "@/lib/ai";
import type { GitAiSettings, GitWriters } from "@/lib/git";
import { callSettings, prepareCredentials, readAiSettings, type AiCallSettings } from "@/lib/settings";
import type { AiRewriteEntry } from "@/lib/workspace";

/** The chat profile's call settings of the folder. */
export async function chatSettingsOf(root: string): Promise<AiCallSettings> {
  await prepareCredentials(root).catch(() => undefined);
  return callSettings(readAiSettings(root));
}

export const aiRewrite: AiRewriteEntry = {
  id: "ai-services",
  markdown: async ({ markdown, instruction, selection, root }) =>
    editMarkdownWithAi(await chatSettingsOf(root), { markdown, instruction, root, ...(selection !== undefined ? { selection } : {}) }),
  html: async ({ html, instruction, root }) => editHtmlWithAi(await chatSettingsOf(root), { html, instruction, root }),
};

/**
 * The settings of a git draft: the profile of the repository's folder; a folder without a usable
 * profile of its own (a worktree outside the workspace) takes the provider and key the view
 * chose, with the provider's default model.
 */
async function gitSettingsOf(root: string, chosen: GitAiSettings): Promise<ModelCallSettings> {
  const own = await chatSettingsOf(root);
  return isUsableProfile(own) ? own : { ...own, provider: chosen.provider, apiKey: chosen.apiKey, model: "" };
}

export const gitWriters: GitWriters = {
  writeCommitMessage: async (chosen, context) => commitMessageWithAi(await gitSettingsOf(context.root, chosen), context),
  writePullRequest: async (chosen, context) => pullRequestTextWithAi(await gitSettingsOf(context.root, chosen), context),
};
