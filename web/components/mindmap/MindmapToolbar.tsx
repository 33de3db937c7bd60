"use client";
// The toolbar: add a topic, undo and redo, show or hide completed topics, the structure and the
// connector, the zoom and fit, and the card of shortcuts.
import { type ReactNode, useState } from "react";

import { IconButton } from "@/components/shared";
import { useI18n } from "@/lib/i18n";
import { CONNECTOR_STYLES, type ConnectorStyle, type Structure } from "@/lib/mindmap";

import { AddIcon, FitIcon, HideIcon, RedoIcon, ShortcutsIcon, ShowIcon, UndoIcon, ZoomInIcon, ZoomOutIcon } from "./icons";
import type { MindmapEditorModel } from "./useMindmapEditor";

/** The structures in the order the choice offers them. */
const STRUCTURE_CHOICES: readonly Structure[] = ["map", "logic-right", "logic-left", "org-down", "tree-right", "radial"];
const CONNECTOR_LABELS: Record<ConnectorStyle, string> = {
  curve: "file.mindmap.conn.curve",
  elbow: "file.mindmap.conn.elbow",
  straight: "file.mindmap.conn.straight",
};

export function MindmapToolbar({ model: m, children }: { model: MindmapEditorModel; children?: ReactNode }) {
  const { t } = useI18n();
  const [card, setCard] = useState(false);
  const { view, zoomBy, resetZoom } = m.viewport;
  return (
    <div className="orv-mm__toolbar" role="toolbar">
      {m.editable && (
        <button type="button" className="orv-mm__tool orv-mm__tool--text" onClick={() => m.addChildTo(m.selected)}>
          <AddIcon aria-hidden="true" /> {t("file.mindmap.topic")}
        </button>
      )}
      {children}
      {m.editable && (
        <>
          <IconButton className="orv-mm__tool" label={t("file.mindmap.undo")} disabled={!m.file.canUndo} onClick={m.file.undo}>
            <UndoIcon aria-hidden="true" />
          </IconButton>
          <IconButton className="orv-mm__tool" label={t("file.mindmap.redo")} disabled={!m.file.canRedo} onClick={m.file.redo}>
            <RedoIcon aria-hidden="true" />
          </IconButton>
        </>
      )}
      <button
        type="button"
        className="orv-mm__tool"
        aria-pressed={!m.showCompleted}
        aria-label={t(m.showCompleted ? "file.mindmap.hideCompleted" : "file.mindmap.showCompleted")}
        title={t(m.showCompleted ? "file.mindmap.hideCompleted" : "file.mindmap.showCompleted")}
        onClick={() => m.setShowCompleted(!m.showCompleted)}
      >
        {m.showCompleted ? <HideIcon aria-hidden="true" /> : <ShowIcon aria-hidden="true" />}
      </button>
      <select
        className="orv-mm__select"
        aria-label={t("file.mindmap.structure")}
        title={t("file.mindmap.structure")}
        value={m.sheet.structure}
        disabled={!m.editable}
        onChange={(e) => m.setStructure(e.target.value as Structure)}
      >
        {STRUCTURE_CHOICES.map((s) => (
          <option key={s} value={s}>
            {t(`file.mindmap.struct.${s}`)}
          </option>
        ))}
      </select>
      <select
        className="orv-mm__select"
        aria-label={t("file.mindmap.connector")}
        title={t("file.mindmap.connector")}
        value={m.connector}
        onChange={(e) => m.setConnector(e.target.value as ConnectorStyle)}
      >
        {CONNECTOR_STYLES.map((s) => (
          <option key={s} value={s}>
            {t(CONNECTOR_LABELS[s])}
          </option>
        ))}
      </select>
      <span className="orv-mm__gap" />
      <IconButton className="orv-mm__tool" label={t("file.mindmap.zoomOut")} onClick={() => zoomBy(1 / 1.2)}>
        <ZoomOutIcon aria-hidden="true" />
      </IconButton>
      <button type="button" className="orv-mm__tool orv-mm__scale" title={t("file.mindmap.resetZoom")} onClick={resetZoom}>
        {`${Math.round(view.scale * 100)}%`}
      </button>
      <IconButton className="orv-mm__tool" label={t("file.mindmap.zoomIn")} onClick={() => zoomBy(1.2)}>
        <ZoomInIcon aria-hidden="true" />
      </IconButton>
      <IconButton className="orv-mm__tool" label={t("file.mindmap.fit")} onClick={m.fitNow}>
        <FitIcon aria-hidden="true" />
      </IconButton>
      <button
        type="button"
        className="orv-mm__tool"
        aria-label={t("file.mindmap.shortcuts")}
        title={t("file.mindmap.shortcuts")}
        aria-expanded={card}
        onClick={() => setCard((c) => !c)}
      >
        <ShortcutsIcon aria-hidden="true" />
      </button>
      {card && <div className="orv-mm__card">{t("file.mindmap.hint")}</div>}
    </div>
  );
}
