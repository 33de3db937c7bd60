// The agent hub's runs: a workflow run through its steps' executors, the scheduled run of a
// schedule, the scheduler that fires due schedules in the open workspace (a frame service), and
// skill generation with AI. `contributeAutomation` registers the scheduler and the actions.
export * from "./host";
export * from "./workflowRun";
export * from "./scheduledRun";
export * from "./skillGen";
export * from "./routedRun";
export { contributeAutomation } from "./contribute";
