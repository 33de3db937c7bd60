// Which agent CLIs are installed, asked of the desktop once and kept for 60 s. Off the desktop,
// before the back end has the command, and when it fails, none are.
import { invoke, isBuilt, isDesktop } from "@/lib/client";

export interface CliAgents {
  claude: boolean;
  codex: boolean;
}

export const NO_CLI_AGENTS: CliAgents = { claude: false, codex: false };
export const CLI_DETECTION_TTL_MS = 60_000;

let cached: { at: number; answer: Promise<CliAgents> } | null = null;

function ask(): Promise<CliAgents> {
  if (!isDesktop() || !isBuilt("detect_cli_agents")) return Promise.resolve(NO_CLI_AGENTS);
  return invoke<unknown>("detect_cli_agents").then(
    (v) => {
      const r = typeof v === "object" && v !== null ? (v as Record<string, unknown>) : {};
      return { claude: r.claude === true, codex: r.codex === true };
    },
    () => NO_CLI_AGENTS,
  );
}

/** The detected CLIs; an answer (a failure too) is reused for 60 s, and never retried sooner. */
export function detectCliAgents(now: number = Date.now()): Promise<CliAgents> {
  if (!cached || now - cached.at >= CLI_DETECTION_TTL_MS) cached = { at: now, answer: ask() };
  return cached.answer;
}

/** Forgets the kept answer (tests). */
export function forgetCliAgents(): void {
  cached = null;
}
