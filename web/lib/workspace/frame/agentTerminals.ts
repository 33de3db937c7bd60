// Opening an agent CLI in a terminal pane, for the features that start one (the git window's
// pull-request drafting, the agent tasks). The terminal feature registers the opener; until it
// does, nothing opens.
export interface AgentTerminalRequest {
  provider: "claude" | "codex";
  /** The folder the agent works in. */
  cwd: string;
  workspaceRoot: string;
  label: string;
  /** Arguments the agent starts with (a prompt, for one). */
  initialArgs?: string[];
}

type Opener = (request: AgentTerminalRequest) => string | null;
let opener: Opener | null = null;

export function registerAgentTerminalOpener(next: Opener): () => void {
  opener = next;
  return () => {
    if (opener === next) opener = null;
  };
}

/** Opens the agent's pane; answers its session path, or null when no terminal feature is there (or it refused). */
export function openAgentTerminal(request: AgentTerminalRequest): string | null {
  return opener ? opener(request) : null;
}
