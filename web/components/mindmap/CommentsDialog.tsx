"use client";
// A topic's own comments, kept in the file: each with its time (and "edited" once changed),
// rendered as Markdown; editable files edit, delete and add them (Cmd/Ctrl+Enter).
import { useState } from "react";

import { useI18n } from "@/lib/i18n";
import { addComment, changeTopic, deleteComment, editComment, findTopic } from "@/lib/mindmap";

import { MemoText } from "./MemoText";
import { MindmapDialog } from "./MindmapDialog";
import type { MindmapEditorModel } from "./useMindmapEditor";

const when = (iso: string) => {
  const d = new Date(iso);
  return Number.isNaN(d.getTime()) ? iso : d.toLocaleString();
};
const saveKey = (e: { key: string; metaKey: boolean; ctrlKey: boolean }) => e.key === "Enter" && (e.metaKey || e.ctrlKey);

export function CommentsDialog({ model: m, topicId, onClose }: { model: MindmapEditorModel; topicId: string; onClose(): void }) {
  const { t } = useI18n();
  const comments = findTopic(m.sheet.root, topicId)?.comments ?? [];
  const [draft, setDraft] = useState("");
  const [editing, setEditing] = useState<{ id: string; text: string } | null>(null);
  const add = () => {
    if (draft.trim() === "") return;
    m.changeRoot((r) => changeTopic(r, topicId, (x) => addComment(x, draft.trim())));
    setDraft("");
  };
  const saveEdit = () => {
    if (!editing) return;
    m.changeRoot((r) => changeTopic(r, topicId, (x) => editComment(x, editing.id, editing.text)));
    setEditing(null);
  };
  return (
    <MindmapDialog title={t("file.mindmap.comments.title")} className="orv-mm__comments-dialog" onEscape={onClose} onOverlay={onClose}>
      {comments.length === 0 && <div className="orv-mm__muted">{t("file.mindmap.comments.empty")}</div>}
      <ul className="orv-mm__comment-list">
        {comments.map((c) => (
          <li key={c.id} className="orv-mm__comment">
            <div className="orv-mm__comment-time">
              {when(c.createdAt)}
              {c.updatedAt && ` · ${t("file.mindmap.comments.edited")}`}
            </div>
            {editing?.id === c.id ? (
              <>
                <textarea
                  autoFocus
                  value={editing.text}
                  aria-label={t("file.mindmap.comments.edit")}
                  onChange={(e) => setEditing({ id: c.id, text: e.target.value })}
                  onKeyDown={(e) => saveKey(e) && (e.preventDefault(), saveEdit())}
                />
                <div className="orv-mm__dialog-actions">
                  <button type="button" onClick={() => setEditing(null)}>
                    {t("file.mindmap.comments.cancel")}
                  </button>
                  <button type="button" className="orv-mm__primary" onClick={saveEdit}>
                    {t("file.mindmap.comments.save")}
                  </button>
                </div>
              </>
            ) : (
              <>
                <MemoText text={c.text} />
                {m.editable && (
                  <div className="orv-mm__dialog-actions">
                    <button type="button" onClick={() => setEditing({ id: c.id, text: c.text })}>
                      {t("file.mindmap.comments.edit")}
                    </button>
                    <button type="button" onClick={() => m.changeRoot((r) => changeTopic(r, topicId, (x) => deleteComment(x, c.id)))}>
                      {t("file.mindmap.comments.delete")}
                    </button>
                  </div>
                )}
              </>
            )}
          </li>
        ))}
      </ul>
      {m.editable && (
        <>
          <textarea
            className="orv-mm__comment-new"
            value={draft}
            placeholder={t("file.mindmap.comments.placeholder")}
            aria-label={t("file.mindmap.comments.addBtn")}
            onChange={(e) => setDraft(e.target.value)}
            onKeyDown={(e) => saveKey(e) && (e.preventDefault(), add())}
          />
          <div className="orv-mm__dialog-actions">
            <span className="orv-mm__gap" />
            <button type="button" onClick={onClose}>
              {t("file.mindmap.comments.close")}
            </button>
            <button type="button" className="orv-mm__primary" disabled={draft.trim() === ""} onClick={add}>
              {t("file.mindmap.comments.addBtn")}
            </button>
          </div>
        </>
      )}
    </MindmapDialog>
  );
}
