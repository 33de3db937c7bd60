// Reminder research and the daily note written by a CLI agent.
export {
  DAILY_UNAVAILABLE,
  researchReminder,
  writeDailyNote,
  type AgentJobContext,
  type AgentJobDeps,
  type DailyNoteOutcome,
  type ResearchRequest,
} from "./runs";
export { dailyNotePrompt, eventLine, reminderLine, researchPrompt, writtenPath, type DailyNoteRequest, type DailyReminder } from "./prompts";
export { dailyRequest, jobDeps, provideResearchJobs, writeTodayNote, type ResearchHost } from "./service";
