// What the document tabs need to know about terminal sessions. The terminal service joins with
// `setTerminalSessions`; until it does, no session is known, so stored terminal tabs and panes
// are not restored.
import type { DocRef } from "./docRef";

export interface TerminalSessionInfo {
  /** The session's working folder. */
  cwd?: string;
  /** For ssh sessions: the profile's name, user and host. */
  profileName?: string;
  user?: string;
  host?: string;
}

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

const NONE: TerminalSessions = { isKnown: () => false };
let current: TerminalSessions = NONE;

export function setTerminalSessions(sessions: TerminalSessions | null): void {
  current = sessions ?? NONE;
}

export function terminalSessions(): TerminalSessions {
  return current;
}
