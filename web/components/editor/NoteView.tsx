"use client";
// What a pane shows of a note: the editor in the focused pane (in edit mode, and always for a
// draft), the read-only note everywhere else. So a note open in two panes has one editor, and
// the other pane follows its saves. A note shown in the editor joins the recents.
import { lazy } from "react";

import { useIsDraft, useRecentWhileShown, useTabsState, type DocRef, type DocumentViewProps } from "@/lib/workspace";

import { ReadOnlyNote } from "./ReadOnlyNote";

const NoteEditorPane = lazy(() => import("./NoteEditorPane"));

function EditedNote({ mainRoot, docRef, name }: { mainRoot: string; docRef: DocRef; name: string }) {
  useRecentWhileShown(mainRoot, docRef, name);
  return <NoteEditorPane docRef={docRef} name={name} />;
}

export function NoteView({ docRef, name, focused }: DocumentViewProps) {
  const { noteMode, mainRoot } = useTabsState();
  const draft = useIsDraft(docRef);
  if (focused && (noteMode === "edit" || draft)) return <EditedNote mainRoot={mainRoot} docRef={docRef} name={name} />;
  return <ReadOnlyNote docRef={docRef} focused={focused} />;
}

export default NoteView;
