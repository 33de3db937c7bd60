import type { KeyboardEvent } from "react";

import { type Direction, spatialNeighbour } from "@/lib/mindmap";

import type { MindmapEditorModel } from "./useMindmapEditor";

const ARROWS: Record<string, Direction> = { ArrowUp: "up", ArrowDown: "down", ArrowLeft: "left", ArrowRight: "right" };

interface KeyAction {
  /** Whether this action answers the key. */
  test(e: KeyboardEvent, m: MindmapEditorModel): boolean;
  /** Only in a file that can be edited. */
  edits?: boolean;
  perform(e: KeyboardEvent, m: MindmapEditorModel): void;
}

const mod = (e: KeyboardEvent) => e.ctrlKey || e.metaKey;
const sel = (m: MindmapEditorModel) => m.selected;

const note = (m: MindmapEditorModel) => (m.selected ? null : m.notes.selected);

/** The stage's keys, in the order they are tried. */
export const KEY_ACTIONS: readonly KeyAction[] = [
  // a floating note selected with no topic
  { test: (e, m) => (e.key === "Delete" || e.key === "Backspace") && !!note(m), edits: true, perform: (_, m) => m.notes.remove(note(m)!) },
  {
    test: (e, m) => (e.key === "F2" || e.key === " " || e.key === "Enter") && !!note(m),
    edits: true,
    perform: (_, m) => m.notes.startEdit(note(m)!),
  },
  { test: (e, m) => e.key === "Escape" && !!note(m), perform: (_, m) => m.notes.select(null) },
  { test: (e) => mod(e) && !e.altKey && e.key.toLowerCase() === "z" && e.shiftKey, edits: true, perform: (_, m) => m.file.redo() },
  { test: (e) => mod(e) && !e.altKey && e.key.toLowerCase() === "z", edits: true, perform: (_, m) => m.file.undo() },
  { test: (e) => mod(e) && !e.altKey && e.key.toLowerCase() === "y", edits: true, perform: (_, m) => m.file.redo() },
  { test: (e) => e.key === "Tab" && !mod(e) && !e.altKey, edits: true, perform: (_, m) => m.addChildTo(sel(m)) },
  { test: (e) => e.key === "Enter" && !mod(e) && !e.altKey && !e.shiftKey, edits: true, perform: (_, m) => m.addSiblingOf(sel(m)) },
  { test: (e, m) => (e.key === "Delete" || e.key === "Backspace") && !!sel(m), edits: true, perform: (_, m) => m.deleteSelected() },
  { test: (e, m) => (e.key === "F2" || e.key === " ") && !!sel(m), edits: true, perform: (_, m) => m.startEdit(sel(m)!) },
  { test: (e) => e.key === "Escape", perform: (_, m) => m.select(null) },
  {
    // Alt+digit, by the key's place so that a layout that types another character with Alt still works
    test: (e, m) => e.altKey && !mod(e) && /^Digit\d$/.test(e.code) && !!sel(m),
    edits: true,
    perform: (e, m) => m.setPriority(sel(m)!, Number(e.code.slice(5))),
  },
  {
    test: (e, m) => e.key in ARROWS && !mod(e) && !e.altKey && !!sel(m),
    perform: (e, m) => {
      const next = spatialNeighbour(m.layout, sel(m)!, ARROWS[e.key]);
      if (next) m.select(next);
    },
  },
  {
    test: (e, m) => e.key.length === 1 && !mod(e) && !e.altKey && !!sel(m) && !e.nativeEvent.isComposing,
    edits: true,
    perform: (e, m) => m.startEdit(sel(m)!, e.key),
  },
];

/** The stage's key handler: ignored while a title is edited (the field has the keys then). */
export function useMindmapKeys(m: MindmapEditorModel) {
  return (e: KeyboardEvent<HTMLElement>) => {
    if (m.editing || m.notes.editing || e.target !== e.currentTarget) return;
    const action = KEY_ACTIONS.find((a) => a.test(e, m));
    if (!action || (action.edits && !m.editable)) return;
    e.preventDefault();
    action.perform(e, m);
  };
}
