"use client";
import { useI18n } from "@/lib/i18n";

import { CanvasStage } from "./CanvasStage";
import { useCanvasBoard } from "./useCanvasBoard";
import "./canvas.css";

export interface CanvasEditorProps {
  /** The file's contents. */
  text: string;
  editable?: boolean;
  /** Writes the whole file; called once per committed change. */
  onSave?: (text: string) => Promise<void> | void;
  onDirtyChange?: (dirty: boolean) => void;
}

/** A JSON Canvas board: panned and zoomed; in an editable file, text nodes added and edited, nodes moved and deleted. */
export function CanvasEditor({ text, editable = false, onSave, onDirtyChange }: CanvasEditorProps) {
  const { t } = useI18n();
  const { read, commit } = useCanvasBoard(text, editable, onSave, onDirtyChange);
  if (read.error) return <div className="orv-canvas__error">{t(read.error)}</div>;
  return <CanvasStage board={read.board} editable={editable} commit={commit} />;
}

export default CanvasEditor;
