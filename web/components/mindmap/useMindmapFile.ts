import { useCallback, useEffect, useMemo, useRef, useState } from "react";

import {
  emptyHistory,
  type History,
  MindmapSaver,
  type MindmapDocument,
  recordChange,
  redoChange,
  type SheetInfo,
  undoChange,
  unpackXmind,
  type ZipExtra,
} from "@/lib/mindmap";

/** Resolves once the frame being drawn now has been painted: the pack does not hold up the change on screen. */
const afterPaint = () =>
  new Promise<void>((resolve) =>
    typeof requestAnimationFrame === "function" ? requestAnimationFrame(() => setTimeout(resolve, 0)) : setTimeout(resolve, 0),
  );

interface Held {
  status: "loading" | "error" | "ready";
  doc: MindmapDocument | null;
  extras: readonly ZipExtra[];
  history: History;
  /** Goes up with every file opened (not with the editor's own saves coming back). */
  opened: number;
}

export interface MindmapFile {
  status: Held["status"];
  doc: MindmapDocument | null;
  opened: number;
  canUndo: boolean;
  canRedo: boolean;
  /** A change: kept for undo and saved (in a file that cannot be edited, only shown). */
  change(next: MindmapDocument | ((d: MindmapDocument) => MindmapDocument)): void;
  /** Shows a document without it counting as a change (switching sheets); saved with the next change. */
  show(next: MindmapDocument | ((d: MindmapDocument) => MindmapDocument)): void;
  undo(): void;
  redo(): void;
  saver: MindmapSaver;
}

export interface MindmapFileOptions {
  editable: boolean;
  onSaveBinary?: (base64: string, sheet: SheetInfo) => Promise<void> | void;
  onDirtyChange?: (dirty: boolean) => void;
  /** Takes each change as a document instead of packed (the union, which writes parts of it elsewhere). */
  onSaveDocument?: (doc: MindmapDocument) => void;
}

/** The document of a file's base64: opened again when it changes from outside, each change packed and handed over. */
export function useMindmapFile(base64: string, { editable, onSaveBinary, onDirtyChange, onSaveDocument }: MindmapFileOptions): MindmapFile {
  const [held, setHeld] = useState<Held>({ status: "loading", doc: null, extras: [], history: emptyHistory(), opened: 0 });
  const heldRef = useRef(held);
  heldRef.current = held;
  const hooks = useRef({ editable, onSaveBinary, onDirtyChange, onSaveDocument });
  hooks.current = { editable, onSaveBinary, onDirtyChange, onSaveDocument };
  const saver = useMemo(
    () =>
      new MindmapSaver({
        hand: (b64, sheet) => hooks.current.onSaveBinary?.(b64, sheet),
        onDirtyChange: (d) => hooks.current.onDirtyChange?.(d),
        defer: afterPaint,
      }),
    [],
  );

  useEffect(() => {
    if (saver.isOwn(base64)) return;
    let live = true;
    setHeld((h) => ({ ...h, status: "loading" }));
    unpackXmind(base64).then(
      ({ doc, extras }) => live && setHeld((h) => ({ status: "ready", doc, extras, history: emptyHistory(), opened: h.opened + 1 })),
      () => live && setHeld((h) => ({ ...h, status: "error", doc: null, history: emptyHistory() })),
    );
    return () => {
      live = false;
    };
  }, [base64, saver]);

  const save = useCallback(
    (doc: MindmapDocument, extras: readonly ZipExtra[]) => {
      if (!hooks.current.editable) return;
      if (hooks.current.onSaveDocument) hooks.current.onSaveDocument(doc);
      else if (hooks.current.onSaveBinary) void saver.save(doc, extras);
    },
    [saver],
  );

  const change = useCallback<MindmapFile["change"]>(
    (next) => {
      const h = heldRef.current;
      if (!h.doc) return;
      const doc = typeof next === "function" ? next(h.doc) : next;
      if (doc === h.doc) return;
      if (!hooks.current.editable) {
        setHeld((cur) => (heldRef.current = { ...cur, doc }));
        return;
      }
      const updated = { ...h, doc, history: recordChange(h.history, h.doc) };
      heldRef.current = updated;
      setHeld(updated);
      save(doc, h.extras);
    },
    [save],
  );

  const show = useCallback<MindmapFile["show"]>((next) => {
    const h = heldRef.current;
    if (!h.doc) return;
    const doc = typeof next === "function" ? next(h.doc) : next;
    if (doc === h.doc) return;
    heldRef.current = { ...h, doc };
    setHeld(heldRef.current);
  }, []);

  const step = useCallback(
    (dir: "undo" | "redo") => {
      const h = heldRef.current;
      if (!h.doc || !hooks.current.editable) return;
      const r = dir === "undo" ? undoChange(h.history, h.doc) : redoChange(h.history, h.doc);
      if (!r) return;
      heldRef.current = { ...h, doc: r.doc, history: r.history };
      setHeld(heldRef.current);
      save(r.doc, h.extras);
    },
    [save],
  );
  const undo = useCallback(() => step("undo"), [step]);
  const redo = useCallback(() => step("redo"), [step]);

  return {
    status: held.status,
    doc: held.doc,
    opened: held.opened,
    canUndo: held.history.undo.length > 0,
    canRedo: held.history.redo.length > 0,
    change,
    show,
    undo,
    redo,
    saver,
  };
}
