"use client";
import type { KindViewerProps } from "../types";
import { CanvasEditor } from "./CanvasEditor";

/** A ".canvas" file in the file viewer. */
export function CanvasFile({ text, editable, onSaveText, onDirtyChange }: KindViewerProps) {
  return <CanvasEditor text={text} editable={editable} onSave={onSaveText} onDirtyChange={onDirtyChange} />;
}

export default CanvasFile;
