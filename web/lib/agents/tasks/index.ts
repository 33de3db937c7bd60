// Hub tasks run in the background: the pipeline over its host, the permission prompts' queue,
// the goals' orchestration runs and the adoption of proposals as tasks.
export * from "./rules";
export * from "./permissions";
export * from "./adoption";
export {
  completeTask as completeOrchestrationTask,
  coerceOrchestrationRuns,
  derivedStatus,
  dispatchTask as dispatchOrchestrationTask,
  failTask as failOrchestrationTask,
  finalizeRun,
  isFinalizable,
  isResumable,
  ORCHESTRATION_APPLIED,
  ORCHESTRATION_CHANGED,
  ORCHESTRATION_LIMIT,
  orchestrationKey,
  orchestrationStore,
  pendingIds,
  readOrchestrationRuns,
  retryRun,
  setRunStatus,
  startRun as startOrchestrationRun,
  type OrchestrationRun,
  type OrchestrationStatus,
  type OrchestrationStore,
} from "./orchestration";
export * from "./pipeline";
