// Opening terminal tabs: a new local shell at a folder, or an agent CLI with its first arguments.
import { openDocument, getTabsState } from "@/lib/workspace";

import { agentTerminals } from "./agents";
import { agentSessionPath, localSessionPath, newSessionId, type AgentProvider } from "./paths";
import { sessionRegistry } from "./registry";

// The folder each local session was opened at in this page, until its registry record has it.
const folders = new Map<string, string>();

export function sessionFolder(id: string): string | undefined {
  return folders.get(id) ?? sessionRegistry.get(id)?.cwd;
}

/** Opens "terminal://local/<new id>" at `cwd` (the workspace root by default); answers the path. */
export function openNewTerminal(root: string = getTabsState().mainRoot, cwd: string = root): string {
  const id = newSessionId();
  folders.set(id, cwd);
  const path = localSessionPath(id);
  openDocument({ root, relPath: path });
  return path;
}

export interface AgentLaunch {
  provider: AgentProvider;
  cwd: string;
  workspaceRoot: string;
  label: string;
  initialArgs?: string[];
}

/** Registers a new agent session and opens its pane; answers the session path. */
export function openAgentSession(launch: AgentLaunch): string {
  const id = newSessionId();
  agentTerminals.register({ id, ...launch });
  sessionRegistry.markLive(id);
  const path = agentSessionPath(launch.provider, id);
  openDocument({ root: launch.workspaceRoot || getTabsState().mainRoot, relPath: path });
  return path;
}
