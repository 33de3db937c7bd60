"use client";
// A ".xmind" file as an interactive diagram: the sheets as tabs, the active sheet's topics laid out
// in its structure, edited with the keyboard and the pointer, each change saved at once.
import { useEffect, useRef, useState } from "react";

import { useI18n } from "@/lib/i18n";
import { activeSheet, type MindmapDocument, reviewOutline, topicContext } from "@/lib/mindmap";

import { CommentsDialog } from "./CommentsDialog";
import { MemoDialog } from "./MemoDialog";

import { MindmapSheets } from "./MindmapSheets";
import { MindmapStage } from "./MindmapStage";
import { MindmapToolbar } from "./MindmapToolbar";
import { SuggestDialog } from "./SuggestDialog";
import { TopicMenu } from "./TopicMenu";
import type { MindmapEditorProps } from "./types";
import { useMindmapEditor } from "./useMindmapEditor";
import { useMindmapFile } from "./useMindmapFile";
import { useRefSuggestions } from "./useRefSuggestions";
import { useReminderCreation } from "./useReminderCreation";
import "./mindmap.css";

export function MindmapEditor(props: MindmapEditorProps) {
  const { t } = useI18n();
  const file = useMindmapFile(props.base64, props);
  if (file.status === "error")
    return (
      <div className="orv-mm orv-mm__state orv-mm__state--error" role="alert">
        {t("file.mindmap.invalid")}
      </div>
    );
  if (file.status === "loading" || !file.doc) return <div className="orv-mm orv-mm__state">{t("file.mindmap.loading")}</div>;
  return <OpenMindmap {...props} file={file} doc={file.doc} />;
}

function OpenMindmap(props: MindmapEditorProps & { file: ReturnType<typeof useMindmapFile>; doc: MindmapDocument }) {
  const { t } = useI18n();
  const { file, doc, editable, onActiveSheetChange, focusSheetId } = props;
  const stageRef = useRef<HTMLDivElement>(null);
  const titleChanged = useRef<(id: string, label: string) => void>(undefined);
  const model = useMindmapEditor(file, doc, stageRef, { ...props, onTitleChanged: (id, label) => titleChanged.current?.(id, label) });
  const suggest = useRefSuggestions(model, props);
  titleChanged.current = suggest.titleChanged;
  const creation = useReminderCreation(model, props.canAttachReminder ? props.onCreateReminders : undefined);
  const sheet = activeSheet(doc);

  // the host hears every change of the active sheet, and none once the file closes
  const heard = useRef(onActiveSheetChange);
  heard.current = onActiveSheetChange;
  useEffect(() => heard.current?.({ id: sheet.id, title: sheet.title }), [sheet.id, sheet.title]);
  useEffect(() => () => heard.current?.(null), []);

  // a sheet the host asks for becomes active once per request; the host hears it even when it already was
  const { switchSheet } = model;
  const docRef = useRef(doc);
  docRef.current = doc;
  useEffect(() => {
    const asked = focusSheetId ? docRef.current.sheets.find((s) => s.id === focusSheetId) : undefined;
    if (!asked) return;
    switchSheet(asked.id);
    heard.current?.({ id: asked.id, title: asked.title });
  }, [focusSheetId, switchSheet]);

  const [menu, setMenu] = useState<{ id: string; at: { x: number; y: number } } | null>(null);
  const [dialog, setDialog] = useState<{ kind: "memo" | "comments"; id: string } | null>(null);
  const addNote = () => {
    const { view, size } = model.viewport;
    const cx = ((size?.width ?? 0) / 2 - view.x) / view.scale;
    const cy = ((size?.height ?? 0) / 2 - view.y) / view.scale;
    model.notes.add(cx - 90, cy - 24);
  };
  const { onReviewNodePlan, onReviewMapPlan } = props;
  // a review of the topic searches for its related items as well
  const review = onReviewNodePlan
    ? (id: string) => {
        onReviewNodePlan(topicContext(model.sheet.root, id, { children: true }));
        void suggest.run(id, false);
      }
    : undefined;

  return (
    <div className={editable ? "orv-mm orv-mm--editable" : "orv-mm"}>
      <MindmapToolbar model={model}>
        {editable && (
          <button type="button" className="orv-mm__tool orv-mm__tool--text" onClick={addNote}>
            {t("file.mindmap.addNote")}
          </button>
        )}
        {onReviewMapPlan && (
          <button
            type="button"
            className="orv-mm__tool orv-mm__tool--text"
            title={t("file.mindmap.review.map")}
            onClick={() => onReviewMapPlan({ title: sheet.root.title.trim() || "마인드맵", outline: reviewOutline(sheet.root) })}
          >
            {t("file.mindmap.review.mapShort")}
          </button>
        )}
      </MindmapToolbar>
      <MindmapSheets
        model={model}
        allowSheetOps={props.allowSheetOps ?? true}
        counts={props.sheetCommentCounts}
        resolveNewSheetId={props.resolveNewSheetId}
        canDeleteSheet={props.canDeleteSheet}
      />
      <MindmapStage
        model={model}
        stageRef={stageRef}
        openReminders={props.canAttachReminder ? props.openReminders : undefined}
        onOpenRef={props.onOpenRef}
        onTopicMenu={(id, at) => setMenu({ id, at })}
        analyzing={suggest.analysing}
      />
      {menu && (
        <TopicMenu
          model={model}
          topicId={menu.id}
          at={menu.at}
          host={props}
          onClose={() => {
            setMenu(null);
            stageRef.current?.focus({ preventScroll: true });
          }}
          onMemo={(id) => setDialog({ kind: "memo", id })}
          onComments={(id) => setDialog({ kind: "comments", id })}
          onReview={review}
          onSuggest={suggest.enabled ? (id) => void suggest.run(id, true) : undefined}
          onCreateReminders={props.onCreateReminders ? creation.start : undefined}
          creatingReminders={creation.creating}
        />
      )}
      {suggest.banner && (
        <div className="orv-mm__banner" role="status">
          {t("file.mindmap.suggest.banner", { count: suggest.banner.result.suggestions.length, title: suggest.banner.title })}
          <button type="button" onClick={suggest.review}>
            {t("file.mindmap.suggest.review")}
          </button>
          <button type="button" onClick={suggest.dismiss}>
            {t("file.mindmap.suggest.dismiss")}
          </button>
        </div>
      )}
      {creation.banner && (
        <div className="orv-mm__banner orv-mm__banner--reminders" role="status">
          {creation.banner.phase === "creating"
            ? t("file.mindmap.reminders.creating", { count: creation.banner.count })
            : creation.banner.failed > 0
              ? t("file.mindmap.reminders.partial", { created: creation.banner.created, failed: creation.banner.failed })
              : t("file.mindmap.reminders.success", { count: creation.banner.created })}
          {creation.banner.phase === "done" && creation.banner.failed > 0 && (
            <button type="button" onClick={creation.retry}>
              {t("file.mindmap.reminders.retry")}
            </button>
          )}
          {creation.banner.phase === "done" && (
            <button type="button" aria-label={t("common.close")} onClick={creation.dismiss}>
              ×
            </button>
          )}
        </div>
      )}
      {suggest.dialog && (
        <SuggestDialog
          key={`${suggest.dialog.topicId}:${suggest.dialog.result ? 1 : 0}`}
          model={model}
          topicId={suggest.dialog.topicId}
          result={suggest.dialog.result}
          onClose={suggest.close}
        />
      )}
      {dialog?.kind === "memo" && <MemoDialog model={model} topicId={dialog.id} onClose={() => setDialog(null)} />}
      {dialog?.kind === "comments" && <CommentsDialog model={model} topicId={dialog.id} onClose={() => setDialog(null)} />}
    </div>
  );
}

export default MindmapEditor;
