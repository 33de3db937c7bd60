// The run logs of a workspace as a React store over the root's one holder (which the task pipeline
// changes too); events appended since the last save are saved when the page is hidden or unloads.
import { useEffect, useSyncExternalStore } from "react";

import { taskRunLogHolder } from "./runLogs";

export function useTaskRunLogs(workspaceRoot: string) {
  const holder = taskRunLogHolder(workspaceRoot);
  const logs = useSyncExternalStore(holder.subscribe, holder.logs, holder.logs);
  useEffect(() => {
    const flush = () => holder.flush();
    const onVisibility = () => {
      if (document.visibilityState === "hidden") flush();
    };
    window.addEventListener("pagehide", flush);
    window.addEventListener("beforeunload", flush);
    document.addEventListener("visibilitychange", onVisibility);
    return () => {
      window.removeEventListener("pagehide", flush);
      window.removeEventListener("beforeunload", flush);
      document.removeEventListener("visibilitychange", onVisibility);
      flush();
    };
  }, [holder]);
  const { startLog, appendEvent, updateExecution, finishLog, remove, clear } = holder;
  return { logs, startLog, appendEvent, updateExecution, finishLog, remove, clear };
}
