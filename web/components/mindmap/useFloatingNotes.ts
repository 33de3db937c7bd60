import { useCallback, useState } from "react";

import { addFloatingNote, deleteFloatingNote, type FloatingNote, newId, type Sheet, updateFloatingNote } from "@/lib/mindmap";

export interface NoteEditing {
  id: string;
  draft: string;
}

/** The floating notes of the active sheet: the selected one, the one edited, the one waiting to be linked. */
export interface FloatingNotes {
  selected: string | null;
  editing: NoteEditing | null;
  /** The note waiting for a topic to be pressed. */
  linking: string | null;
  select(id: string | null): void;
  /** Adds an empty note at (x, y) in canvas units and edits it. */
  add(x: number, y: number): void;
  move(id: string, x: number, y: number): void;
  startEdit(id: string): void;
  setDraft(text: string): void;
  commitEdit(): void;
  cancelEdit(): void;
  startLink(id: string): void;
  /** Links the waiting note to the topic; false when none waits. */
  linkTo(topicId: string): boolean;
  unlink(id: string): void;
  remove(id: string): void;
}

export function useFloatingNotes(
  state: { current: { sheet: Sheet } },
  changeSheet: (fn: (s: Sheet) => Sheet) => void,
  editable: boolean,
): FloatingNotes {
  const [selected, setSelected] = useState<string | null>(null);
  const [editing, setEditing] = useState<NoteEditing | null>(null);
  const [linking, setLinking] = useState<string | null>(null);
  const note = (id: string): FloatingNote | undefined => state.current.sheet.notes?.find((n) => n.id === id);

  const select = useCallback((id: string | null) => {
    setSelected(id);
    if (id === null) setLinking(null);
  }, []);
  const add = useCallback(
    (x: number, y: number) => {
      if (!editable) return;
      const id = newId();
      changeSheet((s) => addFloatingNote(s, { id, text: "", x: Math.round(x), y: Math.round(y) }));
      setSelected(id);
      setEditing({ id, draft: "" });
    },
    [changeSheet, editable],
  );
  const move = useCallback(
    (id: string, x: number, y: number) => changeSheet((s) => updateFloatingNote(s, id, { x: Math.round(x), y: Math.round(y) })),
    [changeSheet],
  );
  const startEdit = useCallback(
    (id: string) => {
      const n = note(id);
      if (!n || !editable) return;
      setSelected(id);
      setEditing({ id, draft: n.text });
    },
    [editable], // eslint-disable-line react-hooks/exhaustive-deps
  );
  const setDraft = useCallback((text: string) => setEditing((e) => (e ? { ...e, draft: text } : e)), []);
  const commitEdit = useCallback(() => {
    setEditing((e) => {
      if (e && note(e.id) && note(e.id)!.text !== e.draft) changeSheet((s) => updateFloatingNote(s, e.id, { text: e.draft }));
      return null;
    });
  }, [changeSheet]); // eslint-disable-line react-hooks/exhaustive-deps
  const cancelEdit = useCallback(() => setEditing(null), []);
  const startLink = useCallback((id: string) => setLinking(id), []);
  const linkTo = useCallback(
    (topicId: string) => {
      if (!linking) return false;
      const id = linking;
      setLinking(null);
      changeSheet((s) => updateFloatingNote(s, id, { attachedTo: topicId }));
      return true;
    },
    [linking, changeSheet],
  );
  const unlink = useCallback((id: string) => changeSheet((s) => updateFloatingNote(s, id, { attachedTo: undefined })), [changeSheet]);
  const remove = useCallback(
    (id: string) => {
      changeSheet((s) => deleteFloatingNote(s, id));
      setSelected(null);
      setEditing(null);
      setLinking(null);
    },
    [changeSheet],
  );
  return { selected, editing, linking, select, add, move, startEdit, setDraft, commitEdit, cancelEdit, startLink, linkTo, unlink, remove };
}
