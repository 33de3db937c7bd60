// Reordering the sticky note's rows: a handle dragged onto a row (before it, or after it in the
// row's lower half), or moved one place with the arrow keys.
import { useRef, useState, type DragEvent, type KeyboardEvent } from "react";

import { itemKey, moveItem, stepItem, STICKY_DRAG_TYPE, type ShownItem } from "@/lib/sticky";

export function useReorder(items: ShownItem[], commit: (next: ShownItem[]) => void) {
  const [dragging, setDragging] = useState<string | null>(null);
  const focusAfter = useRef<string | null>(null);

  const handleProps = (item: ShownItem) => {
    const key = itemKey(item);
    return {
      draggable: true,
      "data-orvane-drag-region": "false",
      "data-key": key,
      onDragStart: (e: DragEvent) => {
        e.dataTransfer.setData(STICKY_DRAG_TYPE, key);
        e.dataTransfer.effectAllowed = "move";
        setDragging(key);
      },
      onDragEnd: () => setDragging(null),
      onKeyDown: (e: KeyboardEvent) => {
        if (e.key !== "ArrowUp" && e.key !== "ArrowDown") return;
        e.preventDefault();
        focusAfter.current = key;
        commit(stepItem(items, key, e.key === "ArrowUp" ? -1 : 1));
      },
    };
  };

  const rowProps = (item: ShownItem) => ({
    onDragOver: (e: DragEvent) => {
      if (!e.dataTransfer.types.includes(STICKY_DRAG_TYPE)) return;
      e.preventDefault();
      e.dataTransfer.dropEffect = "move";
    },
    onDrop: (e: DragEvent<HTMLElement>) => {
      const moved = e.dataTransfer.getData(STICKY_DRAG_TYPE);
      if (!moved) return;
      e.preventDefault();
      const box = e.currentTarget.getBoundingClientRect();
      commit(moveItem(items, moved, itemKey(item), e.clientY > box.top + box.height / 2));
      setDragging(null);
    },
  });

  /** Puts the focus back on the handle that the keys moved (after the list re-rendered). */
  const refocus = (list: HTMLElement | null) => {
    const key = focusAfter.current;
    if (!key || !list) return;
    focusAfter.current = null;
    list.querySelector<HTMLElement>(`[data-key="${CSS.escape(key)}"]`)?.focus();
  };

  return { dragging, handleProps, rowProps, refocus };
}
