import { useCallback, useRef, useState } from "react";

import { type CanvasBoard, type CanvasRead, readCanvas, saveCanvas } from "@/lib/viewers";

const KEPT_WRITES = 8;

interface Held {
  /** The file text last given by the host. */
  source: string;
  /** What this editor wrote lately: when the host hands one back (after its own write), the board shown stays. */
  written: string[];
  read: CanvasRead;
}

export interface CanvasBoardState {
  read: CanvasRead;
  /** Shows `board` and writes the whole file at once (nothing when the file is not editable). */
  commit(board: CanvasBoard): void;
}

/** The board read from the file's text, re-read when the text changes from outside; each committed change is written whole. */
export function useCanvasBoard(
  text: string,
  editable: boolean,
  onSave?: (text: string) => unknown,
  onDirtyChange?: (dirty: boolean) => void,
): CanvasBoardState {
  const [held, setHeld] = useState<Held>(() => ({ source: text, written: [], read: readCanvas(text) }));
  let current = held;
  if (text !== held.source) {
    current = held.written.includes(text) ? { ...held, source: text } : { source: text, written: [], read: readCanvas(text) };
    setHeld(current);
  }
  const callbacks = useRef({ editable, onSave, onDirtyChange });
  callbacks.current = { editable, onSave, onDirtyChange };

  const commit = useCallback((board: CanvasBoard) => {
    const { editable, onSave, onDirtyChange } = callbacks.current;
    if (!editable) return;
    const out = saveCanvas(board);
    setHeld((h) => ({ ...h, written: [...h.written.slice(-(KEPT_WRITES - 1)), out], read: { board } }));
    // a write that fails leaves the file behind what is shown: the host hears it is unsaved
    Promise.resolve()
      .then(() => onSave?.(out))
      .then(
        () => onDirtyChange?.(false),
        () => onDirtyChange?.(true),
      );
  }, []);

  return { read: current.read, commit };
}
