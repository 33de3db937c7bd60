// Pasting: files (a screenshot, copied files) saved beside the note through the host and linked
// where the caret was; Markdown text read as Markdown; the rest as the library pastes it.
import { useCallback } from "react";

import { pastedImageNames, pasteTextPlan, savedFilesMarkdown, shouldUploadFiles } from "../../../lib/editor/paste";
import { insertMarkdownAfter } from "../documentBlocks";
import type { EditorInstance } from "../schema";
import type { LatestProps } from "../types";

type DefaultPasteHandler = (context?: { prioritizeMarkdownOverHTML?: boolean; plainTextAsMarkdown?: boolean }) => boolean | undefined;

export type PasteHandler = (args: { event: ClipboardEvent; editor: unknown; defaultPasteHandler: DefaultPasteHandler }) => boolean | undefined;

function clipboardFiles(data: DataTransfer): File[] {
  const files = Array.from(data.files ?? []);
  if (files.length > 0) return files;
  return Array.from(data.items ?? [])
    .filter((i) => i.kind === "file")
    .map((i) => i.getAsFile())
    .filter((f): f is File => f != null);
}

/** The editor's paste handler; `changed` is told of blocks it inserts later. */
export function usePaste(latest: LatestProps, changed: () => void): PasteHandler {
  return useCallback(
    ({ event, editor, defaultPasteHandler }) => {
      const ed = editor as EditorInstance;
      const data = event.clipboardData;
      if (!data) return defaultPasteHandler();
      const plain = data.getData("text/plain") ?? "";
      const markdown = data.getData("text/markdown") ?? "";
      const html = data.getData("text/html") ?? "";
      const files = clipboardFiles(data);
      if (files.length > 0) {
        const hasImage = files.some((f) => f.type.startsWith("image/"));
        if (shouldUploadFiles(hasImage, plain, markdown, html)) {
          const upload = latest.current.onPasteFiles;
          if (!upload) return true;
          event.preventDefault();
          const images = files.filter((f) => f.type.startsWith("image/"));
          const names = pastedImageNames(images, new Date());
          const named = files.map((f) => {
            const i = images.indexOf(f);
            return i >= 0 && names[i] !== f.name ? new File([f], names[i], { type: f.type }) : f;
          });
          const at = ed.getTextCursorPosition().block.id;
          void upload(named).then((saved) => {
            if (!saved || saved.length === 0) return;
            insertMarkdownAfter(ed, savedFilesMarkdown(saved), at);
            changed();
          });
          return true;
        }
      }
      if (ed.getTextCursorPosition().block.type === "codeBlock") return defaultPasteHandler();
      const plan = pasteTextPlan(plain, markdown, html);
      if (plan.kind === "markdown") {
        ed.pasteMarkdown(plan.markdown);
        return true;
      }
      return defaultPasteHandler({ prioritizeMarkdownOverHTML: false, plainTextAsMarkdown: false });
    },
    [latest, changed],
  );
}
