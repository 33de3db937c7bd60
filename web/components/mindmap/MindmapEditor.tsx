"use client";
// A ".xmind" file as an interactive diagram: the sheets as tabs, the active sheet's topics laid out
// in its structure, edited with the keyboard and the pointer, each change saved at once.
import { useEffect, useRef } from "react";

import { useI18n } from "@/lib/i18n";
import { activeSheet, type MindmapDocument } from "@/lib/mindmap";

import { MindmapSheets } from "./MindmapSheets";
import { MindmapStage } from "./MindmapStage";
import { MindmapToolbar } from "./MindmapToolbar";
import type { MindmapEditorProps } from "./types";
import { useMindmapEditor } from "./useMindmapEditor";
import { useMindmapFile } from "./useMindmapFile";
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
  const { file, doc, editable, onActiveSheetChange, focusSheetId } = props;
  const stageRef = useRef<HTMLDivElement>(null);
  const model = useMindmapEditor(file, doc, stageRef, props);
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

  return (
    <div className={editable ? "orv-mm orv-mm--editable" : "orv-mm"}>
      <MindmapToolbar model={model} />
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
      />
    </div>
  );
}

export default MindmapEditor;
