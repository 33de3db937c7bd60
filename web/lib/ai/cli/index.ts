// The CLI agents' runs and their detection; the runner's texts (dictionary keys, and the two texts
// made with a value, in the interface's language).
export { CLI_DETECTION_TTL_MS, detectCliAgents, forgetCliAgents, NO_CLI_AGENTS, type CliAgents } from "./detect";
export { TOOL_DETAIL_MAX } from "./lines";
export { DESKTOP_ONLY, runCliAgent } from "./run";
export { exitCodeText, notCliProvider, PERMISSION_DENIED, PERMISSION_UNANSWERED, RUN_FAILED } from "./texts";
