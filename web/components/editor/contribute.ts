// What the note editor contributes to the frame: the view of Markdown notes, loaded with the
// first note that opens.
import { lazy } from "react";

import { registerDocumentView } from "@/lib/workspace";

const NoteEditorPane = lazy(() => import("./NoteEditorPane"));

/** Registers the note view; answers the function that takes it out again. */
export function contributeEditor(): () => void {
  return registerDocumentView({ id: "note", kinds: ["markdown"], component: NoteEditorPane });
}
