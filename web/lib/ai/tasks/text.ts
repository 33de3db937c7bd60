// The AI text tasks: a note's Markdown fragment or one HTML element rewritten by the user's
// instruction, a commit message from a diff, a pull request's title and body. Each takes the chat
// profile's call settings and makes one model call, or, for a CLI agent profile, one read-only
// agent run in the workspace: the prompt carries a document or a diff, so the run may not edit
// files or run commands whatever the profile's approval mode. Each rejects with a message.
import { currentLang, translate, type Values } from "@/lib/i18n";

import { readJsonObject } from "../answers";
import { chatComplete, modelServices, runCliAgent, type ModelServices } from "../modelService";
import { isCliProvider } from "../profiles";
import type { CliAgentEvent, ModelCallSettings } from "../types";
import {
  CLI_NO_TOOLS,
  COMMIT_MESSAGE_MAX_TOKENS,
  COMMIT_MESSAGE_SYSTEM,
  commitMessageText,
  HTML_EDIT_MAX_TOKENS,
  HTML_EDIT_SYSTEM,
  htmlEditText,
  MARKDOWN_EDIT_MAX_TOKENS,
  MARKDOWN_EDIT_SYSTEM,
  markdownEditText,
  PULL_REQUEST_MAX_TOKENS,
  PULL_REQUEST_SYSTEM,
  pullRequestText,
  type CommitMessageInput,
  type HtmlEditInput,
  type MarkdownEditInput,
  type PullRequestInput,
} from "./prompts";

// the dictionary keys of the tasks' messages (read in the interface's language when raised)
export const EMPTY_ANSWER = "ai.task.emptyAnswer";
export const NO_PR_TITLE = "ai.task.noPrTitle";
export const CLI_NEEDS_WORKSPACE = "ai.task.cliNeedsWorkspace";
export const CLI_NO_RESULT = "ai.task.cliNoResult";
export const EDIT_LABEL = "ai.task.label.edit";
export const COMMIT_LABEL = "ai.task.label.commit";
export const PR_LABEL = "ai.task.label.pr";

const text = (key: string, values?: Values): string => translate(currentLang(), key, values);
const labelled = (key: string, label: string): Error => new Error(text(key, { label: text(label) }));

/** What the tasks call: the model, the CLI agent runner, and whether CLI agents run here. */
export type TaskServices = Pick<ModelServices, "chatComplete" | "runCliAgent" | "isDesktop">;

// while no provider is registered the calls still answer their own refusal, and no CLI agent runs
const notHere: TaskServices = { chatComplete, runCliAgent, isDesktop: () => false };
const current = (): TaskServices => modelServices() ?? notHere;

const FENCED = /^```[^\n`]*\r?\n([\s\S]*?)\r?\n?```$/;

/** The trimmed answer; its body when the whole of it is one fenced code block (with or without a tag). */
export function stripFence(answer: string): string {
  const trimmed = answer.trim();
  const m = FENCED.exec(trimmed);
  // a block that closes before the end is not the whole answer
  if (!m || m[1].includes("\n```")) return trimmed;
  return m[1];
}

interface Job {
  system: string;
  user: string;
  maxTokens: number;
  /** The dictionary key of the task's name in the CLI agent's messages. */
  label: string;
  root: string;
}

/** The CLI agent's answer, its fence removed: one read-only run in the root. */
async function runAgent(services: TaskServices, settings: ModelCallSettings, job: Job): Promise<string> {
  if (!services.isDesktop() || !settings.provider || job.root.trim() === "") throw labelled(CLI_NEEDS_WORKSPACE, job.label);
  const texts: string[] = [];
  let errorEvent: string | undefined;
  const onEvent = (event: CliAgentEvent) => {
    if (event.type === "assistant") texts.push(event.text);
    else if (event.type === "error") errorEvent = event.text;
  };
  const model = settings.model?.trim() ?? "";
  const result = await services.runCliAgent({
    provider: settings.provider,
    root: job.root,
    prompt: `${job.system}\n\n${CLI_NO_TOOLS}\n\n${job.user}`,
    ...(model ? { model } : {}),
    readOnly: true,
    bypassPermissions: false,
    interactive: false,
    onEvent,
  });
  const answer = stripFence(texts.join("\n"));
  if (result.errored || answer === "")
    throw errorEvent ? new Error(errorEvent) : result.errorText ? new Error(result.errorText) : labelled(CLI_NO_RESULT, job.label);
  return answer;
}

/** The raw answer of the model, or the CLI agent's answer without its fence. */
async function ask(settings: ModelCallSettings, job: Job, services: TaskServices): Promise<{ text: string; cli: boolean }> {
  if (isCliProvider(settings.provider)) return { text: await runAgent(services, settings, job), cli: true };
  const answer = await services.chatComplete(settings, {
    system: job.system,
    messages: [{ role: "user", content: job.user }],
    maxTokens: job.maxTokens,
  });
  return { text: answer.text, cli: false };
}

/** The answer without its fence, refused when empty. */
async function askText(settings: ModelCallSettings, job: Job, services: TaskServices): Promise<string> {
  const { text: answer, cli } = await ask(settings, job, services);
  const out = cli ? answer : stripFence(answer);
  if (out === "") throw new Error(text(EMPTY_ANSWER));
  return out;
}

/** The Markdown fragment rewritten by the instruction. */
export function editMarkdownWithAi(settings: ModelCallSettings, input: MarkdownEditInput, services: TaskServices = current()): Promise<string> {
  return askText(
    settings,
    { system: MARKDOWN_EDIT_SYSTEM, user: markdownEditText(input), maxTokens: MARKDOWN_EDIT_MAX_TOKENS, label: EDIT_LABEL, root: input.root },
    services,
  );
}

/** The element rewritten by the instruction. */
export function editHtmlWithAi(settings: ModelCallSettings, input: HtmlEditInput, services: TaskServices = current()): Promise<string> {
  return askText(
    settings,
    { system: HTML_EDIT_SYSTEM, user: htmlEditText(input), maxTokens: HTML_EDIT_MAX_TOKENS, label: EDIT_LABEL, root: input.root },
    services,
  );
}

/** A commit message for the changes, trimmed. */
export async function commitMessageWithAi(
  settings: ModelCallSettings,
  input: CommitMessageInput,
  services: TaskServices = current(),
): Promise<string> {
  const job = {
    system: COMMIT_MESSAGE_SYSTEM,
    user: commitMessageText(input),
    maxTokens: COMMIT_MESSAGE_MAX_TOKENS,
    label: COMMIT_LABEL,
    root: input.root,
  };
  return (await askText(settings, job, services)).trim();
}

const asText = (v: unknown): string => (v == null ? "" : typeof v === "string" ? v : typeof v === "object" ? JSON.stringify(v) : String(v));

/** A pull request's title and body, read from the JSON object of the answer. */
export async function pullRequestTextWithAi(
  settings: ModelCallSettings,
  input: PullRequestInput,
  services: TaskServices = current(),
): Promise<{ title: string; body: string }> {
  const job = { system: PULL_REQUEST_SYSTEM, user: pullRequestText(input), maxTokens: PULL_REQUEST_MAX_TOKENS, label: PR_LABEL, root: input.root };
  const { text: answer } = await ask(settings, job, services);
  const parsed = readJsonObject(answer) as Record<string, unknown>;
  const title = asText(parsed.title).trim();
  if (title === "") throw new Error(text(NO_PR_TITLE));
  return { title, body: asText(parsed.body).trim() };
}
