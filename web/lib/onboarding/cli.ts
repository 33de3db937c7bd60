// Which agent CLIs are installed: the AI face's detection (asked of the desktop once and kept for
// 60 s; none off the desktop, before the back end has the command, or when it fails).
export { CLI_DETECTION_TTL_MS, detectCliAgents, forgetCliAgents, NO_CLI_AGENTS, type CliAgents } from "@/lib/ai";
