"use client";

import { useCallback, useEffect } from "react";

import { closeWorkspaceInfo, useWorkspaceAnalyzer, useWorkspaceInfo, useWorkspaceInfoOpen, type WorkspaceFolder } from "@/lib/workspace/info";
import { showNotice } from "@/lib/workspace/store";

import { WorkspaceInfoPanel } from "./WorkspaceInfoPanel";

export interface WorkspaceInfoDialogProps {
  mainRoot: string;
  /** The main folder first, then the joined folders. */
  folders: WorkspaceFolder[];
  onSetMainFolder(root: string): void;
}

/**
 * The workspace information panel while it is open, over the workspace's own record: its edits
 * go to the local store, from which the synchronisation writes `.orvane/workspace.json`.
 */
export function WorkspaceInfoDialog(props: WorkspaceInfoDialogProps) {
  // the panel lives with the frame: a frame that goes leaves none open for the next
  useEffect(() => closeWorkspaceInfo, []);
  return useWorkspaceInfoOpen() ? <OpenDialog {...props} /> : null;
}

function OpenDialog({ mainRoot, folders, onSetMainFolder }: WorkspaceInfoDialogProps) {
  const { info, setInfo } = useWorkspaceInfo(mainRoot);
  const { analyzer, running } = useWorkspaceAnalyzer(mainRoot);
  const analyze = useCallback(() => {
    void analyzer
      ?.analyze(mainRoot, setInfo)
      .then((text) => text && showNotice(text))
      .catch((e: unknown) => showNotice(e instanceof Error ? e.message : String(e)));
  }, [analyzer, mainRoot, setInfo]);
  return (
    <WorkspaceInfoPanel
      workspaceName={folders[0]?.name ?? mainRoot}
      info={info}
      onChangeInfo={setInfo}
      folders={folders}
      mainRoot={mainRoot}
      onSetMainFolder={onSetMainFolder}
      {...(analyzer ? { onAnalyze: analyze } : {})}
      analyzing={running}
      onClose={closeWorkspaceInfo}
    />
  );
}
