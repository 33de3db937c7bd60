// Terminal sessions as a document kind of the tabs and panes: "terminal://local/<session>",
// "terminal://ssh/<profile>/<session>" and "terminal://agent/<provider>/<session>". A session shows
// in one pane at most; its stored tabs and panes come back while the session is known; its tab is
// named by its folder, its ssh profile or its agent, and marked busy while an agent command runs.
import type { DocRef, DocumentKind, KeyOwner } from "@/lib/workspace";

export const TERMINAL_PREFIX = "terminal://";

export function isTerminalPath(relPath: string): boolean {
  return relPath.startsWith(TERMINAL_PREFIX);
}

export interface TerminalAddress {
  type: "local" | "ssh" | "agent";
  sessionId: string;
  /** The ssh profile id. */
  profileId?: string;
  /** The agent provider. */
  provider?: string;
}

/**
 * "terminal://local/<session>", "terminal://ssh/<profile>/<session>",
 * "terminal://agent/<provider>/<session>"; null for anything else.
 */
export function parseTerminalPath(relPath: string): TerminalAddress | null {
  if (!isTerminalPath(relPath)) return null;
  const parts = relPath.slice(TERMINAL_PREFIX.length).split("/");
  const [type] = parts;
  if (type === "local" && parts.length >= 2 && parts[parts.length - 1]) {
    return { type, sessionId: parts[parts.length - 1] };
  }
  if ((type === "ssh" || type === "agent") && parts.length >= 3 && parts[2]) {
    return type === "ssh" ? { type, profileId: parts[1], sessionId: parts[2] } : { type, provider: parts[1], sessionId: parts[2] };
  }
  return null;
}

export function terminalSessionId(relPath: string): string | null {
  return parseTerminalPath(relPath)?.sessionId ?? null;
}

export interface TerminalSessionInfo {
  /** The session's working folder. */
  cwd?: string;
  /** For ssh sessions: the profile's name, user and host. */
  profileName?: string;
  user?: string;
  host?: string;
}

/** What the kind asks of the terminal service. */
export interface TerminalSessions {
  /** The session is live or in the session registry. */
  isKnown(sessionId: string): boolean;
  info?(sessionId: string): TerminalSessionInfo | null;
  /** An agent command line is active in the session. */
  isBusy?(sessionId: string): boolean;
  /**
   * A terminal tab closes: `shownInPane` tells whether a pane still shows it (its view then ends
   * the sessions when it goes away); otherwise the sessions of its layout end at once.
   */
  closeTab?(ref: DocRef, shownInPane: boolean): void;
}

const lastSegment = (path: string) => {
  const clean = path.replace(/\/+$/, "");
  return clean.slice(clean.lastIndexOf("/") + 1);
};

/** The name of a terminal tab. */
export function terminalTabName(relPath: string, sessions: Pick<TerminalSessions, "info">): string {
  const t = parseTerminalPath(relPath);
  const info = t ? sessions.info?.(t.sessionId) : null;
  if (t?.type === "agent") return t.provider || "agent";
  if (t?.type === "ssh") return info?.profileName || `ssh: ${info?.user ?? ""}@${info?.host || "?"}`;
  if (info?.cwd) return lastSegment(info.cwd) || "Terminal";
  return "Terminal";
}

/** The terminal's document kind over `sessions`. */
export function terminalDocumentKind(sessions: TerminalSessions): DocumentKind {
  const session = (relPath: string) => terminalSessionId(relPath);
  return {
    id: "terminal",
    scheme: TERMINAL_PREFIX,
    onePane: true,
    restorable: (relPath) => {
      const id = session(relPath);
      return id != null && sessions.isKnown(id);
    },
    tabName: (relPath) => terminalTabName(relPath, sessions),
    glyph: ">_",
    isBusy: (relPath) => {
      const id = session(relPath);
      return id != null && (sessions.isBusy?.(id) ?? false);
    },
    closeTab: (ref, shownInPane) => sessions.closeTab?.(ref, shownInPane),
    noTools: true,
    ownsKeys: true,
  };
}

/** A terminal pane's element: keys from inside it belong to the terminal. */
export const TERMINAL_SELECTOR = ".orv-terminal";

/**
 * A focused terminal takes the keys first. The menu's accelerators Ctrl+W, Ctrl+P and Ctrl+A are
 * the shell's delete-word, previous-line and line-start keys, so they go on to it too.
 */
export const TERMINAL_KEY_OWNER: KeyOwner = { id: "terminal", selector: TERMINAL_SELECTOR, menuKeys: ["w", "p", "a"] };
