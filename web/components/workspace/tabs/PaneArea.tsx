"use client";

import { useQueryClient } from "@tanstack/react-query";
import { useCallback, useLayoutEffect, useMemo, type DragEvent } from "react";

import { useI18n } from "@/lib/i18n";
import { useFileList, useNoteList, workspaceQueries } from "@/lib/workspace/data";
import { useActions, useLatest } from "@/lib/workspace/frame";
import { DEFAULT_ATTACHMENT_FOLDER } from "@/lib/workspace/note";
import { toggleRightPanel, useRightPanel } from "@/lib/workspace/store";
import {
  attachWorkspace,
  displayTab,
  documentKindOf,
  dropDestination,
  focusedRefOf,
  importDroppedFiles,
  isNotePath,
  openNewNote,
  orderedTabs,
  useIsDraft,
  useNoteView,
  useTabsState,
  type DocRef,
} from "@/lib/workspace/tabs";

import { badgeLabel, useDocumentToolBadge } from "./DocumentTools";
import { SplitView } from "./SplitView";
import { TabBar } from "./TabBar";

export interface PaneAreaProps {
  /** The open workspace's main root. */
  root: string;
  folders: Array<{ root: string; name: string }>;
  isDesktop: boolean;
}

const NO_DOC: DocRef = { root: "", relPath: "" };

/** Opens a new note of `root` as a draft, named clear of the notes listed (read when not cached). */
function useNewNote(root: string): () => void {
  const queryClient = useQueryClient();
  const listed = useNoteList(root).data;
  return useCallback(() => {
    if (listed) {
      openNewNote(
        root,
        listed.map((e) => e.relPath),
      );
      return;
    }
    void queryClient.fetchQuery({ ...workspaceQueries.noteList(root) }).then(
      (list) =>
        openNewNote(
          root,
          list.map((e) => e.relPath),
        ),
      () => openNewNote(root, []),
    );
  }, [queryClient, root, listed]);
}

/** The main area: the document tabs of the open workspace, the panes below them and the document tools' button. */
export function PaneArea({ root, isDesktop }: PaneAreaProps) {
  useLayoutEffect(() => attachWorkspace(root), [root]);
  const { t } = useI18n();
  const queryClient = useQueryClient();
  const state = useTabsState();
  const panel = useRightPanel();
  const attached = state.mainRoot === root;
  const focused = attached ? focusedRefOf(state) : null;
  // names come from the listings of the focused document's folder
  const listingRoot = focused?.root ?? root;
  const notes = useNoteList(listingRoot);
  const files = useFileList(listingRoot);
  const newNote = useNewNote(root);
  const latestNewNote = useLatest(newNote);
  useActions(() => [{ id: "workspace.newNote", labelKey: "workspace.cmd.new", paletteOrder: 10, run: () => latestNewNote.current() }]);

  const tabs = useMemo(
    () =>
      attached
        ? orderedTabs(state).map((tab) => displayTab(tab, { root: listingRoot, notes: notes.data, files: files.data }))
        : [],
    [attached, state, listingRoot, notes.data, files.data],
  );

  const focusedNote = focused && isNotePath(focused.relPath) ? focused : null;
  const focusedDraft = useIsDraft(focusedNote ?? NO_DOC);
  // the focused pane's note is in the editor in edit mode, and a draft always is
  const inEditor = focusedNote && (state.noteMode === "edit" || focusedDraft) ? focusedNote : null;
  const view = useNoteView(root, focusedNote?.relPath ?? null);
  const classes = [
    "orv-main",
    focusedNote && `orv-main--font-${view.font}`,
    focusedNote && view.smallText && "orv-main--small-text",
    focusedNote && view.fullWidth && "orv-main--full-width",
  ].filter(Boolean);

  // files dropped from the system land beside the note in the editor, else in the root (the first one opens)
  const isSystemDrop = (e: DragEvent) => e.dataTransfer.types.includes("Files");
  const onDrop = (e: DragEvent) => {
    if (!isSystemDrop(e) || e.dataTransfer.files.length === 0) return;
    e.preventDefault();
    const dropped = [...e.dataTransfer.files];
    const note = inEditor;
    const dest = dropDestination(root, note, DEFAULT_ATTACHMENT_FOLDER);
    importDroppedFiles(queryClient, dest.root, dropped, dest).catch((error: unknown) => console.error("drop import failed", error));
  };

  const toolsOpen = panel === "document";
  const badge = badgeLabel(useDocumentToolBadge({ mainRoot: state.mainRoot, target: focused }));
  const showTools = attached && !(focused && documentKindOf(focused.relPath)?.noTools);

  return (
    <main
      className={classes.join(" ")}
      onDragOver={(e) => {
        if (isSystemDrop(e)) e.preventDefault();
      }}
      onDrop={onDrop}
    >
      <TabBar tabs={tabs} isDesktop={isDesktop} onNewNote={newNote} />
      {attached && <SplitView panes={state.panes} tabs={tabs} onNewNote={newNote} />}
      {showTools && (
        <button
          type="button"
          className={toolsOpen ? "orv-main__fab orv-main__fab--open" : "orv-main__fab"}
          aria-label={t(toolsOpen ? "workspace.docActions.close" : "workspace.docActions.open")}
          title={t(toolsOpen ? "workspace.docActions.close" : "workspace.docActions.open")}
          aria-expanded={toolsOpen}
          onClick={() => toggleRightPanel("document")}
        >
          <svg viewBox="0 0 20 20" width="18" height="18" aria-hidden="true">
            <circle cx="5" cy="10" r="1.6" fill="currentColor" />
            <circle cx="10" cy="10" r="1.6" fill="currentColor" />
            <circle cx="15" cy="10" r="1.6" fill="currentColor" />
          </svg>
          {badge && <span className="orv-main__fab-badge">{badge}</span>}
        </button>
      )}
    </main>
  );
}
