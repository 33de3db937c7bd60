import { useCallback, useEffect, useState } from "react";
import { dispatchStoreChange, subscribeStoreChange, writeTolerant } from "@/lib/client";
import { checkIdentity } from "./identity";
import {
  WORKSPACE_INFO_APPLIED,
  WORKSPACE_INFO_CHANGED,
  type WorkspaceInfo,
  type WorkspaceInfoPatch,
  coerceWorkspaceInfo,
  readWorkspaceInfo,
  workspaceInfoKey,
} from "./record";

/** The workspace information of a root and a setter that merges a patch into it. */
export function useWorkspaceInfo(root: string): { info: WorkspaceInfo; setInfo: (patch: WorkspaceInfoPatch) => void } {
  const [state, setState] = useState(() => ({ root, info: readWorkspaceInfo(root) }));
  const info = state.root === root ? state.info : readWorkspaceInfo(root);

  useEffect(() => {
    const reread = () => setState({ root, info: readWorkspaceInfo(root) });
    reread();
    const unsubscribe = subscribeStoreChange(WORKSPACE_INFO_APPLIED, root, reread);
    const onStorage = (e: StorageEvent) => {
      if (e.key === workspaceInfoKey(root)) reread();
    };
    window.addEventListener("storage", onStorage);
    return () => {
      unsubscribe();
      window.removeEventListener("storage", onStorage);
    };
  }, [root]);

  const setInfo = useCallback(
    (patch: WorkspaceInfoPatch) => {
      if (!root) return;
      const next = coerceWorkspaceInfo({ ...readWorkspaceInfo(root), ...patch });
      writeTolerant(workspaceInfoKey(root), JSON.stringify(next));
      setState({ root, info: next });
      dispatchStoreChange(WORKSPACE_INFO_CHANGED, root);
    },
    [root],
  );

  return { info, setInfo };
}

/** Runs the identity check each time a main root opens (and when it changes). */
export function useIdentityCheck(mainRoot: string): void {
  useEffect(() => {
    void checkIdentity(mainRoot).catch(() => {});
  }, [mainRoot]);
}
