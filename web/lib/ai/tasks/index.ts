// The AI tasks: the tasks features ask of the AI services (declared by the feature, provided by
// the services) and the text tasks the services provide them with.
export { aiTaskOf, defineAiTask, provideAiTask, useAiTask, type AiTask } from "./provided";
export {
  CLI_NEEDS_WORKSPACE,
  CLI_NO_RESULT,
  commitMessageWithAi,
  editHtmlWithAi,
  editMarkdownWithAi,
  EMPTY_ANSWER,
  NO_PR_TITLE,
  pullRequestTextWithAi,
  stripFence,
  type TaskServices,
} from "./text";
export type { CommitMessageInput, HtmlEditInput, MarkdownEditInput, PullRequestInput } from "./prompts";
export { REMINDER_SUGGEST_SYSTEM, reminderSuggestText, suggestReminderWithAi } from "./reminder";
