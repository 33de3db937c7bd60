// The run logs of a workspace as a React store: loaded when the root changes, saved by the
// operations and, for events appended since the last save, when the page is hidden or unloads.
import { useEffect, useMemo, useRef, useState } from "react";

import { loadTaskRunLogs, taskRunLogStore, type TaskRunLogs } from "./runLogs";

export function useTaskRunLogs(workspaceRoot: string) {
  const [logs, setLogs] = useState<TaskRunLogs>(() => loadTaskRunLogs(workspaceRoot));
  const current = useRef(logs);
  const [loadedFor, setLoadedFor] = useState(workspaceRoot);
  if (loadedFor !== workspaceRoot) {
    const fresh = loadTaskRunLogs(workspaceRoot);
    current.current = fresh;
    setLoadedFor(workspaceRoot);
    setLogs(fresh);
  }
  const store = useMemo(
    () =>
      taskRunLogStore(
        workspaceRoot,
        () => current.current,
        (next) => {
          current.current = next;
          setLogs(next);
        },
      ),
    [workspaceRoot],
  );
  useEffect(() => {
    const flush = () => store.flush();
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
  }, [store]);
  const { startLog, appendEvent, updateExecution, finishLog, remove, clear } = store;
  return { logs, startLog, appendEvent, updateExecution, finishLog, remove, clear };
}
