import { type KeyboardEvent, type RefObject, useEffect, useRef, useState } from "react";

import {
  addCanvasNode,
  type CanvasBoard,
  canvasCentre,
  canvasNodes,
  type CanvasSize,
  type CanvasView,
  deleteCanvasNode,
  movedNodeTo,
  moveCanvasNode,
  newCanvasTextNode,
  setCanvasNodeText,
} from "@/lib/viewers";

/** The text node being edited in place: its text when editing began and the draft. */
export interface TextDraft {
  id: string;
  original: string;
  draft: string;
}

export interface CanvasEditingOptions {
  board: CanvasBoard;
  commit(board: CanvasBoard): void;
  view: CanvasView;
  stageSize(): CanvasSize;
  stageRef: RefObject<HTMLElement | null>;
}

/** The selection, the text edited in place and the board's keys: add, edit, delete. */
export function useCanvasEditing({ board, commit: write, view, stageSize, stageRef }: CanvasEditingOptions) {
  const [selected, setSelected] = useState<string | null>(null);
  const [editing, setEditingState] = useState<TextDraft | null>(null);
  // read by the field's blur, which can come after the draft has already been settled
  const editingRef = useRef<TextDraft | null>(null);
  const boardRef = useRef(board);
  boardRef.current = board;
  // two changes in one event (a text settled, then a node added) build on each other
  const commit = (next: CanvasBoard) => {
    boardRef.current = next;
    write(next);
  };

  const setEditing = (next: TextDraft | null) => {
    editingRef.current = next;
    setEditingState(next);
  };

  // a node gone from the file (changed elsewhere) is no longer edited, nor selected
  useEffect(() => {
    const ids = new Set(canvasNodes(board).map((n) => n.id));
    if (editingRef.current && !ids.has(editingRef.current.id)) setEditing(null);
    setSelected((id) => (id !== null && !ids.has(id) ? null : id));
  }, [board]);

  const startEditing = (id: string, text: string) => {
    setSelected(id);
    setEditing({ id, original: text, draft: text });
  };

  const changeDraft = (draft: string) => {
    if (editingRef.current) setEditing({ ...editingRef.current, draft });
  };

  /** Ends the edit, writing the text when it changed. */
  const finishEditing = () => {
    const e = editingRef.current;
    if (!e) return;
    setEditing(null);
    if (e.draft !== e.original) commit(setCanvasNodeText(boardRef.current, e.id, e.draft));
  };

  const discardEditing = () => setEditing(null);

  const addTextNode = () => {
    finishEditing();
    const node = newCanvasTextNode(canvasCentre(view, stageSize()));
    commit(addCanvasNode(boardRef.current, node));
    startEditing(node.id, "");
  };

  /** Writes node `id` moved by a drag of (dx, dy) stage pixels. */
  const dropNode = (id: string, dx: number, dy: number) => {
    const node = canvasNodes(boardRef.current).find((n) => n.id === id);
    if (!node) return;
    const to = movedNodeTo(node, dx, dy, view.scale);
    commit(moveCanvasNode(boardRef.current, id, to.x, to.y));
  };

  const onFieldKeyDown = (e: KeyboardEvent<HTMLTextAreaElement>) => {
    if (e.key === "Escape") discardEditing();
    else if (e.key === "Enter" && (e.ctrlKey || e.metaKey)) finishEditing();
    else return;
    e.preventDefault();
    e.stopPropagation();
    stageRef.current?.focus();
  };

  const onBoardKeyDown = (e: KeyboardEvent<HTMLElement>) => {
    if (editingRef.current || !selected || (e.target as Element).closest("textarea, input")) return;
    if (e.key !== "Delete" && e.key !== "Backspace") return;
    e.preventDefault();
    commit(deleteCanvasNode(boardRef.current, selected));
    setSelected(null);
  };

  return { selected, select: setSelected, editing, startEditing, changeDraft, finishEditing, addTextNode, dropNode, onFieldKeyDown, onBoardKeyDown };
}
