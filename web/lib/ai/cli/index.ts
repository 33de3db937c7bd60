// The CLI agents' runs and their detection.
export { CLI_DETECTION_TTL_MS, detectCliAgents, forgetCliAgents, NO_CLI_AGENTS, type CliAgents } from "./detect";
export { TOOL_DETAIL_MAX } from "./lines";
export { DESKTOP_ONLY, runCliAgent } from "./run";
export {
  CLI_DESKTOP_ONLY,
  EXIT_CODE,
  exitCodeText,
  NOT_CLI_PROVIDER,
  notCliProvider,
  PERMISSION_DENIED,
  PERMISSION_UNANSWERED,
  RUN_FAILED,
} from "./texts";
