// What the note editor contributes to the frame: the view of Markdown notes. Only the focused
// pane edits; the editor's code loads with the first note that is edited, and every other pane
// shows its note read-only.
import { registerDocumentView } from "@/lib/workspace";

import { NoteView } from "./NoteView";

/** Registers the note view; answers the function that takes it out again. */
export function contributeEditor(): () => void {
  return registerDocumentView({ id: "note", kinds: ["markdown"], component: NoteView });
}
