// What the note editor contributes to the frame: the view of Markdown notes, and its settings
// (the attachment folders: their slice of the workspace settings and their section of the
// dialog). Only the focused pane edits; the editor's code loads with the first note that is
// edited, and every other pane shows its note read-only.
import { attachmentSettings } from "@/lib/editor/attachmentSettings";
import { registerSettingsSection, registerSettingsSlice } from "@/lib/settings";
import { registerDocumentView } from "@/lib/workspace";

import { AttachmentsSettings } from "./AttachmentsSettings";
import { NoteView } from "./NoteView";

/** Registers the note view and the editor's settings; answers the function that takes them out again. */
export function contributeEditor(): () => void {
  const offs = [
    registerDocumentView({ id: "note", kinds: ["markdown"], component: NoteView }),
    registerSettingsSlice(attachmentSettings),
    registerSettingsSection({ id: "attachments", labelKey: "settings.tab.attachments", order: 60, component: AttachmentsSettings }),
  ];
  return () => offs.forEach((off) => off());
}
