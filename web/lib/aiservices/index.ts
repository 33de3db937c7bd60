// The AI services: the model clients registered with the model service and the mind map's aids.
export { contributeAi } from "./contribute";
export { find, findMessage, readFindAnswer, FIND_SYSTEM_PROMPT } from "./find";
export { PR_WATCH_INTERVAL_MS, queueTaskStart, taskHost, taskPipeline } from "./taskRuns";
