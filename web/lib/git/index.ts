// Git in the front end: the client of every back end, the cached reads and the changes with the
// refreshes they cause, summaries over several folders, the AI drafts' seam, the two view
// preferences, the code tasks' worktrees and run logs, and the reading of diffs and file lists.
export * from "./types";
export { gitClientFor, isGitAvailable, GIT_UNAVAILABLE, EMPTY_INFO, EMPTY_STATUS, type GitClient } from "./client";
export { gitKeys } from "./keys";
export * from "./queries";
export { GIT_CHANGES, refreshGit, runGitChange, useGitChange, type GitChangeArg, type GitChangeName } from "./changes";
export * from "./summaries";
export * from "./drafting";
export * from "./prefs";
export * from "./tasks";
export * from "./runLogs";
export { useTaskRunLogs } from "./useTaskRunLogs";
export * from "./diff";
export * from "./files";
export * from "./window";
export * from "./windowState";
export { useDebounced, FILTER_DEBOUNCE_MS } from "./useDebounced";
