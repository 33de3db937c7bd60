// The CLI agents' runs and their detection.
export { CLI_DETECTION_TTL_MS, detectCliAgents, forgetCliAgents, NO_CLI_AGENTS, type CliAgents } from "./detect";
export { PERMISSION_DENIED, PERMISSION_UNANSWERED } from "./control";
export { RUN_FAILED, TOOL_DETAIL_MAX } from "./lines";
export { DESKTOP_ONLY, exitCodeText, notCliProvider, runCliAgent } from "./run";
