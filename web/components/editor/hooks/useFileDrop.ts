// Drops from the file tree: a note, picture or file dragged in is linked (or shown) after the block
// it was dropped on.
import type { DragEvent } from "react";

import { FILE_DRAG_TYPE } from "@/lib/workspace";

import { droppedFileMarkdown } from "../../../lib/editor/links";
import { insertMarkdownAfter } from "../documentBlocks";
import type { EditorInstance } from "../schema";
import type { LatestProps } from "../types";

/** The drag data type the file tree carries its items in. */
export { FILE_DRAG_TYPE };

export function useFileDrop(editor: EditorInstance, latest: LatestProps, changed: () => void) {
  const onDragOver = (e: DragEvent) => {
    if (!e.dataTransfer.types.includes(FILE_DRAG_TYPE)) return;
    e.preventDefault();
    e.stopPropagation();
    e.dataTransfer.dropEffect = "copy";
  };
  const onDrop = (e: DragEvent) => {
    const raw = e.dataTransfer.getData(FILE_DRAG_TYPE);
    if (!raw && !e.dataTransfer.types.includes(FILE_DRAG_TYPE)) return;
    e.preventDefault();
    e.stopPropagation();
    let item: { relPath?: unknown; name?: unknown; kind?: unknown };
    try {
      item = JSON.parse(raw);
    } catch {
      return;
    }
    if (typeof item?.relPath !== "string" || item.relPath === "") return;
    const markdown = droppedFileMarkdown(latest.current.relPath ?? "", {
      relPath: item.relPath,
      name: typeof item.name === "string" ? item.name : undefined,
      kind: typeof item.kind === "string" ? item.kind : undefined,
    });
    const target = (e.target as HTMLElement | null)?.closest?.("[data-id]")?.getAttribute("data-id");
    insertMarkdownAfter(editor, markdown, target);
    changed();
  };
  return { onDragOver, onDrop };
}
