"use client";
// A topic's memo: a text area beside its Markdown preview. Save, and a press outside, store the
// trimmed text when it changed (an empty one removes the memo); Escape and Cancel close without
// saving. Read-only files show only the preview.
import { useState } from "react";

import { useI18n } from "@/lib/i18n";
import { changeTopic, findTopic, memoFields } from "@/lib/mindmap";

import { MemoText } from "./MemoText";
import { MindmapDialog } from "./MindmapDialog";
import type { MindmapEditorModel } from "./useMindmapEditor";

export function MemoDialog({ model: m, topicId, onClose }: { model: MindmapEditorModel; topicId: string; onClose(): void }) {
  const { t } = useI18n();
  const topic = findTopic(m.sheet.root, topicId);
  const [text, setText] = useState(topic?.note ?? "");
  const save = () => {
    if (m.editable) m.changeRoot((r) => changeTopic(r, topicId, (x) => memoFields(x, text)));
    onClose();
  };
  const remove = () => {
    m.changeRoot((r) => changeTopic(r, topicId, (x) => memoFields(x, "")));
    onClose();
  };
  return (
    <MindmapDialog title={t("file.mindmap.memoTitle")} className="orv-mm__memo-dialog" onEscape={onClose} onOverlay={m.editable ? save : onClose}>
      {m.editable && (
        <textarea
          className="orv-mm__memo-field"
          autoFocus
          value={text}
          placeholder={t("file.mindmap.memoPlaceholder")}
          aria-label={t("file.mindmap.memoTitle")}
          onChange={(e) => setText(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === "Enter" && (e.metaKey || e.ctrlKey)) {
              e.preventDefault();
              save();
            }
          }}
        />
      )}
      <div className="orv-mm__memo-preview" aria-label={t("file.mindmap.memoPreview")}>
        <MemoText text={text} />
      </div>
      <div className="orv-mm__dialog-actions">
        {m.editable ? (
          <>
            {topic?.note && (
              <button type="button" onClick={remove}>
                {t("file.mindmap.memoRemove")}
              </button>
            )}
            <span className="orv-mm__gap" />
            <button type="button" onClick={onClose}>
              {t("file.mindmap.memoCancel")}
            </button>
            <button type="button" className="orv-mm__primary" onClick={save}>
              {t("file.mindmap.memoSave")}
            </button>
          </>
        ) : (
          <button type="button" onClick={onClose}>
            {t("file.mindmap.memoClose")}
          </button>
        )}
      </div>
    </MindmapDialog>
  );
}
