// For tests of the tabs and panes: the terminal's document kind over the sessions a test gives.
import { registerDocumentKind } from "@/lib/workspace";

import { terminalDocumentKind, terminalSessionId, type TerminalSessions } from "./docKind";

let leave = () => {};

/** Registers the terminal kind over `sessions` in place of the one before; null takes it out. */
export function setTerminalSessions(sessions: TerminalSessions | null): void {
  leave();
  leave = sessions ? registerDocumentKind(terminalDocumentKind(sessions)) : () => {};
}

/** A restore rule over session ids: the terminal paths whose session `known` holds. */
export const knownSessions = (known: (id: string) => boolean) => (relPath: string) => {
  const id = terminalSessionId(relPath);
  return id != null && known(id);
};
