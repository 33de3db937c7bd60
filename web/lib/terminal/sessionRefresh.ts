// The refresh of the back end's terminal sessions: the terminal client's listing, now and again,
// handed to whoever keeps the rows (the sessions registry).
import { terminalClient, type SessionRow } from "./client";

export const FAST_REFRESH_MS = 1_000;
export const SLOW_REFRESH_MS = 10_000;

function agentActive(sessions: readonly SessionRow[]): boolean {
  return sessions.some((s) => s && typeof s.agent === "string" && s.agent !== "" && s.active === true);
}

/**
 * Lists the back end's terminal sessions now and again: after 1 s while any session has an
 * agent CLI active, else after 10 s; a failed listing tries again after 10 s. Returns the
 * function that stops it.
 */
export function startTerminalSessionRefresh(
  onSessions: (sessions: SessionRow[]) => void,
  list: () => Promise<unknown> = () => terminalClient.list(),
): () => void {
  let stopped = false;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const next = (ms: number) => {
    if (!stopped) timer = setTimeout(run, ms);
  };
  const run = async () => {
    let delay = SLOW_REFRESH_MS;
    try {
      const answer = await list();
      if (stopped) return;
      const sessions = Array.isArray(answer) ? (answer as SessionRow[]) : [];
      onSessions(sessions);
      if (agentActive(sessions)) delay = FAST_REFRESH_MS;
    } catch {
      // tried again after the slow delay
    }
    next(delay);
  };
  void run();
  return () => {
    stopped = true;
    clearTimeout(timer);
  };
}
