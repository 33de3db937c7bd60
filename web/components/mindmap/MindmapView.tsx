"use client";
// The panes' view of ".xmind" files: the mind-map editor on the file read through the workspace
// data. The focused pane edits (every other pane shows the map read-only) and saves with the
// active sheet, which the comments hear for their sheet scope; the comments' open counts show per
// sheet, a comment opened makes its sheet active, topics' links open in tabs (a reminder's in the
// to-do panel), reminders are linked, imported and made on the desktop, and the AI aids join while
// AI services are registered.
import { useQueryClient } from "@tanstack/react-query";
import { useCallback, useMemo } from "react";

import { FileFrame } from "@/components/viewers";
import { errorText } from "@/lib/client";
import { clearSheetFocus, setActiveSheet, sheetCounts, useAllComments, useSheetFocusRequest } from "@/lib/comments";
import { pickedRef, useMindmapAiHost, writeSplitFile, type MindmapDocument, type SheetInfo, type TopicRef } from "@/lib/mindmap";
import { openDocument, requestDocumentPick, showNotice, useFileData, useTabsState, writeFile, type DocumentViewProps } from "@/lib/workspace";

import { MindmapEditor } from "./MindmapEditor";
import { openReminderRef, useMindmapReminderHost } from "./useReminderHost";

/** Opens a topic's link to a note, file or mind map in a tab, and a reminder's in the to-do panel; events and contacts open nothing yet. */
function openTopicRef(ref: TopicRef): void {
  if ("relPath" in ref) openDocument({ root: ref.root, relPath: ref.relPath });
  else if (ref.kind === "reminder") openReminderRef();
}

export function MindmapView({ docRef, focused }: DocumentViewProps) {
  const queryClient = useQueryClient();
  const { mainRoot } = useTabsState();
  const { root, relPath } = docRef;
  const file = useFileData(root, relPath);

  const comments = useAllComments(mainRoot || root);
  const counts = useMemo(() => sheetCounts(comments, { root, relPath }).bySheet, [comments, root, relPath]);
  const focus = useSheetFocusRequest(root, relPath);
  const ai = useMindmapAiHost(root, relPath, mainRoot || root);
  const reminders = useMindmapReminderHost(root);
  const { pickReminder } = reminders;
  // quick open picks a note or file for a topic (a mind map is linked as one); the reminder picker a reminder
  const onPickRef = useCallback(
    (kind: "doc" | "reminder", done: (ref: TopicRef) => void) => {
      if (kind === "reminder") pickReminder(done);
      else void requestDocumentPick().then((doc) => doc && done(pickedRef(doc)));
    },
    [pickReminder],
  );
  const onActiveSheetChange = useCallback(
    (sheet: SheetInfo | null) => {
      setActiveSheet(root, relPath, sheet);
      if (sheet && sheet.id === focus) clearSheetFocus(root, relPath);
    },
    [root, relPath, focus],
  );
  const onSplitToFile = useCallback(
    async (doc: MindmapDocument, stem: string) => (await writeSplitFile(queryClient, root, relPath, doc, stem)) !== null,
    [queryClient, root, relPath],
  );
  // a failed write is reported and passed on, so that the editor keeps its changes unsaved
  const onSaveBinary = useCallback(
    async (base64: string, sheet?: SheetInfo) => {
      try {
        await writeFile(queryClient, root, { relPath, base64, ...(sheet ? { sheet } : {}) });
      } catch (error) {
        showNotice(errorText(error));
        throw error;
      }
    },
    [queryClient, root, relPath],
  );

  const loading = file.isPending || !file.data;
  return (
    <FileFrame kind="mindmap" error={file.isError ? file.error : undefined} loading={loading}>
      {file.data && (
        <MindmapEditor
          key={relPath}
          base64={file.data.base64}
          editable={focused}
          onSaveBinary={onSaveBinary}
          onActiveSheetChange={onActiveSheetChange}
          sheetCommentCounts={counts}
          focusSheetId={focus}
          onOpenRef={openTopicRef}
          {...reminders.props}
          onPickRef={onPickRef}
          onSplitToFile={onSplitToFile}
          autoSuggestRefs={ai.autoSuggestRefs}
          onSuggestRefs={ai.onSuggestRefs}
          onReviewNodePlan={ai.onReviewNodePlan}
          onReviewMapPlan={ai.onReviewMapPlan}
        />
      )}
      {reminders.picker}
    </FileFrame>
  );
}

export default MindmapView;
