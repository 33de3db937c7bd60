// The AI run log: every model run a feature starts (an extraction, a search for related items)
// is started with what it is and finished once with how it went. The log's owner registers it;
// while none is, runs are not recorded.
import { entries } from "./registry";

export interface RunLogStart {
  kind: string;
  trigger: "user";
  engine: "llm";
  title: string;
  detail: string;
}

export interface RunLogFinish {
  status: "ok" | "skip" | "error";
  detail?: string;
  counts?: Record<string, number>;
  resultSurface?: string;
  error?: string;
}

/** The AI run log of a workspace: a started run answers the function that finishes it. */
export type RunLog = (root: string, start: RunLogStart) => (finish: RunLogFinish) => void;

const logs = entries<RunLog>();

/** Sets the run log (the latest registered one is used); answers the function that takes it back. */
export function registerRunLog(log: RunLog): () => void {
  return logs.add(log);
}

/** The registered run log, or undefined. */
export function aiRunLog(): RunLog | undefined {
  const list = logs.list();
  return list[list.length - 1];
}
