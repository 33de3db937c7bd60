"use client";
// The AI review's pieces in the window: the page menu's "AI review" item of a note, and the frame
// service that hands the window's query client to the review (its writes refresh the views).
import { useQueryClient } from "@tanstack/react-query";
import { useEffect } from "react";

import { useReviewStarter } from "@/lib/agents";
import { useI18n } from "@/lib/i18n";
import { isSecretMeta } from "@/lib/secret";
import { type BodyPanelProps, type DocRef, isNotePath, useNote } from "@/lib/workspace";

import { noteSubject, setReviewQueryClient } from "@/lib/aiservices/review/runs";

export function NoteReviewMenuItem({ docRef }: { mainRoot: string; docRef: DocRef }) {
  const { t } = useI18n();
  const starter = useReviewStarter();
  const note = isNotePath(docRef.relPath);
  const doc = useNote(note ? docRef.root : "", note ? docRef.relPath : "");
  if (!note || !starter) return null;
  const secret = doc.data ? isSecretMeta(doc.data.meta) : false;
  return (
    <div className="orv-pm__group">
      <button
        type="button"
        className="orv-pm__item orv-pm__item--review"
        data-act="ai-review"
        disabled={secret || doc.data == null}
        title={t(secret ? "review.secret" : "review.menu.hint")}
        onClick={() =>
          void noteSubject(docRef.root, docRef.relPath).then((subject) => {
            if (subject) starter.start(subject);
          })
        }
      >
        {t("review.menu")}
      </button>
    </div>
  );
}

export function ReviewService(_props: BodyPanelProps) {
  const client = useQueryClient();
  useEffect(() => {
    setReviewQueryClient(client);
    return () => setReviewQueryClient(null);
  }, [client]);
  return null;
}
