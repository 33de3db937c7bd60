// Opening terminal tabs: a new local shell at a folder (in its own worktree when the user picks
// one), an SSH session from a saved profile, or an agent CLI with its first arguments; and what
// closing a terminal tab ends.
import { useSyncExternalStore } from "react";

import { getTabsState, openDocument, type DocRef } from "@/lib/workspace";

import { agentTerminals } from "./agents";
import { terminalWorktreeClient } from "./gitSource";
import { terminalClient } from "./client";
import type { SshProfileInfo } from "./launch";
import {
  agentProvider,
  agentSessionPath,
  localSessionPath,
  newSessionId,
  parseSessionPath,
  SESSION_PATH_PREFIX,
  sessionIdOfPath,
  type AgentProvider,
} from "./paths";
import { sessionRegistry } from "./registry";
import { endTabSessions, tabMarks, terminalLayouts } from "./split";
import { CANCELLED, decideWorktree, sameFolder, worktreePrompt } from "./worktree";

// The folder each local session was opened at in this page, until its registry record has it.
const folders = new Map<string, string>();

export function sessionFolder(id: string): string | undefined {
  return folders.get(id) ?? sessionRegistry.get(id)?.cwd;
}

function openLocal(root: string, cwd: string): string {
  const id = newSessionId();
  folders.set(id, cwd);
  const path = localSessionPath(id);
  openDocument({ root, relPath: path });
  return path;
}

/** The folders of the open local terminal tabs (remembered per session, else the tab's workspace root). */
function localTabFolders(): string[] {
  return getTabsState()
    .docs.tabs.filter((t) => t.relPath.startsWith(SESSION_PATH_PREFIX) && parseSessionPath(t.relPath).kind === "local")
    .map((t) => sessionFolder(sessionIdOfPath(t.relPath)) ?? t.root);
}

/**
 * Opens "terminal://local/<new id>" at `cwd` (the workspace root by default), first asking whether
 * it should use another worktree when other terminals use the folder; answers the path, or null
 * when the user cancelled.
 */
export async function openNewTerminal(root: string = getTabsState().mainRoot, cwd: string = root): Promise<string | null> {
  if (!cwd) return openLocal(root, cwd);
  const n = localTabFolders().filter((f) => sameFolder(f, cwd)).length;
  const answer = await decideWorktree(cwd, n, { client: terminalWorktreeClient, ask: worktreePrompt.ask });
  return answer === CANCELLED ? null : openLocal(root, answer);
}

// The SSH profile each SSH tab was opened with in this page.
const tabProfiles = new Map<string, SshProfileInfo>();
let profileLookup: (id: string) => SshProfileInfo | null = () => null;

/** Where SSH tabs find their profile by id (the profiles store registers itself). */
export function setSshProfileLookup(lookup: (id: string) => SshProfileInfo | null): void {
  profileLookup = lookup;
}

export function sshProfileFor(path: string): SshProfileInfo | null {
  const p = parseSessionPath(path);
  if (p.kind !== "ssh") return null;
  return tabProfiles.get(p.sessionId) ?? profileLookup(p.profileId);
}

/** Opens "terminal://ssh/<profile id>/<new id>" for the chosen profile; answers the path. */
export function openSshTerminal(profile: SshProfileInfo, root: string = getTabsState().mainRoot): string {
  const id = newSessionId();
  tabProfiles.set(id, profile);
  const path = `${SESSION_PATH_PREFIX}ssh/${profile.id}/${id}`;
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

/** An agent pane another feature asks for (the git window's pull-request drafting, the agent tasks). */
export interface AgentTerminalRequest {
  provider: "claude" | "codex";
  /** The folder the agent works in. */
  cwd: string;
  workspaceRoot: string;
  label: string;
  /** Arguments the agent starts with (a prompt, for one). */
  initialArgs?: string[];
}

/**
 * Opens the agent's pane for another feature; answers its session path, or null when the
 * provider is no known agent CLI: a request never names another program.
 */
export function openAgentTerminal(request: AgentTerminalRequest): string | null {
  const provider = agentProvider(request.provider);
  return provider ? openAgentSession({ ...request, provider }) : null;
}

// The session each tab's split view is asked to focus (a pane chosen in the sessions menu).
const focusRequests = new Map<string, string>();
const focusListeners = new Set<() => void>();

export function requestSessionFocus(rootPath: string, sessionId: string): void {
  focusRequests.set(rootPath, sessionId);
  focusListeners.forEach((l) => l());
}

export function useFocusRequest(rootPath: string): string | null {
  return useSyncExternalStore(
    (l) => {
      focusListeners.add(l);
      return () => void focusListeners.delete(l);
    },
    () => focusRequests.get(rootPath) ?? null,
    () => null,
  );
}

/**
 * A terminal tab closes: one on screen is marked "closing" and its split view ends the sessions as
 * it goes; one not shown ends them now. A tab moved to the picture-in-picture window keeps its
 * root session there (its view ends the others).
 */
export function closeTerminalTab(ref: DocRef, shownInPane: boolean): void {
  const mark = tabMarks.get(ref.relPath);
  if (mark === "moved") return;
  if (shownInPane) tabMarks.set(ref.relPath, "closing");
  else endTerminalTab(ref.relPath, false);
}

/** Ends the sessions of the tab `rootPath` (all, or all but the root one) and forgets its layout. */
export function endTerminalTab(rootPath: string, keepRoot: boolean): void {
  endTabSessions(rootPath, keepRoot, {
    close: (id) => terminalClient.close(id),
    forget: (id) => sessionRegistry.remove(id),
    layouts: terminalLayouts,
  });
}
