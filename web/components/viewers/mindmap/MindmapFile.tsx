"use client";
import { MindmapEditor } from "@/components/mindmap";

import type { KindViewerProps } from "../types";

/** A ".xmind" file in the file viewer: the mind-map editor on its base64, with the host's mind-map properties. */
export function MindmapFile({ data, editable, onSaveBinary, onDirtyChange, mindmap }: KindViewerProps) {
  return (
    <MindmapEditor
      base64={data.base64}
      editable={editable}
      onSaveBinary={onSaveBinary}
      onDirtyChange={onDirtyChange}
      onActiveSheetChange={mindmap?.onMindmapActiveSheetChange}
      sheetCommentCounts={mindmap?.mindmapSheetCommentCounts}
      focusSheetId={mindmap?.mindmapFocusSheetId}
      onOpenRef={mindmap?.onOpenRef}
      canAttachReminder={mindmap?.canAttachReminder}
      openReminders={mindmap?.openReminders}
      onPickRef={mindmap?.onPickRef}
      onSplitToFile={mindmap?.onSplitToFile}
      autoSuggestRefs={mindmap?.autoSuggestRefs}
      onSuggestRefs={mindmap?.onSuggestRefs}
      onReviewNodePlan={mindmap?.onReviewNodePlan}
      onReviewMapPlan={mindmap?.onReviewMapPlan}
    />
  );
}

export default MindmapFile;
