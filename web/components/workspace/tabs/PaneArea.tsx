"use client";

import { useQueryClient } from "@tanstack/react-query";
import { useLayoutEffect, useMemo, type DragEvent } from "react";

import { useFileList, useNoteList } from "@/lib/workspace/data";
import {
  attachWorkspace,
  displayTab,
  importDroppedFiles,
  focusedRefOf,
  isNotePath,
  orderedTabs,
  readNoteView,
  terminalSessions,
  useTabsState,
} from "@/lib/workspace/tabs";

import { SplitView } from "./SplitView";
import { TabBar } from "./TabBar";

export interface PaneAreaProps {
  /** The open workspace's main root. */
  root: string;
  folders: Array<{ root: string; name: string }>;
  isDesktop: boolean;
}

/** The main area: the document tabs of the open workspace and the panes below them. */
export function PaneArea({ root, isDesktop }: PaneAreaProps) {
  useLayoutEffect(() => attachWorkspace(root), [root]);
  const queryClient = useQueryClient();
  const state = useTabsState();
  const attached = state.mainRoot === root;
  const focused = attached ? focusedRefOf(state) : null;
  // names come from the listings of the focused document's folder
  const listingRoot = focused?.root ?? root;
  const notes = useNoteList(listingRoot);
  const files = useFileList(listingRoot);

  const tabs = useMemo(
    () =>
      attached
        ? orderedTabs(state).map((tab) => displayTab(tab, { root: listingRoot, notes: notes.data, files: files.data }, terminalSessions()))
        : [],
    [attached, state, listingRoot, notes.data, files.data],
  );

  const view = focused && isNotePath(focused.relPath) ? readNoteView(root, focused.relPath) : null;
  const classes = [
    "orv-main",
    view && `orv-main--font-${view.font}`,
    view?.smallText && "orv-main--small-text",
    view?.fullWidth && "orv-main--full-width",
  ].filter(Boolean);

  // files dropped from the system land in the root; the first one opens
  const isSystemDrop = (e: DragEvent) => e.dataTransfer.types.includes("Files");
  const onDrop = (e: DragEvent) => {
    if (!isSystemDrop(e) || e.dataTransfer.files.length === 0) return;
    e.preventDefault();
    const files = [...e.dataTransfer.files];
    importDroppedFiles(queryClient, root, files).catch((error: unknown) => console.error("drop import failed", error));
  };

  return (
    <main
      className={classes.join(" ")}
      onDragOver={(e) => {
        if (isSystemDrop(e)) e.preventDefault();
      }}
      onDrop={onDrop}
    >
      <TabBar tabs={tabs} isDesktop={isDesktop} />
      {attached && <SplitView panes={state.panes} tabs={tabs} />}
    </main>
  );
}
