import { type Dispatch, type RefObject, type SetStateAction, useCallback } from "react";

import {
  addChild,
  addSibling,
  deleteTopic,
  findParent,
  findTopic,
  moveTopic,
  newId,
  type Sheet,
  taskOf,
  toggleFold,
  type Topic,
  updateTopic,
  withPriority,
} from "@/lib/mindmap";

import type { Editing } from "./useMindmapEditor";

export interface TopicActionsOptions {
  state: { current: { sheet: Sheet; selected: string | null; editing: Editing | null } };
  changeRoot(fn: (root: Topic) => Topic): void;
  setSelected: Dispatch<SetStateAction<string | null>>;
  setEditing: Dispatch<SetStateAction<Editing | null>>;
  editable: boolean;
  stageRef: RefObject<HTMLElement | null>;
  /** Hears each title changed by editing. */
  titleChanged?: { current: ((id: string, title: string) => void) | undefined };
}

/** What is done to topics of the active sheet: add, delete, name, check, fold, prioritise and move. */
export function useTopicActions({ state, changeRoot, setSelected, setEditing, editable, stageRef, titleChanged }: TopicActionsOptions) {
  const fresh = (): Topic => ({ id: newId(), title: "", children: [], createdAt: new Date().toISOString() });

  const addChildTo = useCallback(
    (id: string | null) => {
      const parent = id ?? state.current.sheet.root.id;
      const child = fresh();
      changeRoot((r) => addChild(r, parent, child));
      setSelected(child.id);
      setEditing({ id: child.id, draft: "" });
    },
    [changeRoot],
  );

  const addSiblingOf = useCallback(
    (id: string | null) => {
      const root = state.current.sheet.root;
      if (!id || id === root.id) return addChildTo(root.id);
      const sib = fresh();
      changeRoot((r) => addSibling(r, id, sib));
      setSelected(sib.id);
      setEditing({ id: sib.id, draft: "" });
    },
    [addChildTo, changeRoot],
  );

  const deleteSelected = useCallback(() => {
    const { selected: id, sheet: s } = state.current;
    if (!id || id === s.root.id) return;
    const parent = findParent(s.root, id);
    changeRoot((r) => deleteTopic(r, id));
    setSelected(parent?.id ?? s.root.id);
  }, [changeRoot]);

  const startEdit = useCallback(
    (id: string, draft?: string) => {
      if (!editable) return;
      const t = findTopic(state.current.sheet.root, id);
      if (!t) return;
      const task = taskOf(t.title);
      setSelected(id);
      setEditing({ id, draft: draft ?? (task ? task.label : t.title) });
    },
    [editable],
  );

  const setDraft = useCallback((text: string) => setEditing((e) => (e ? { ...e, draft: text } : e)), []);
  const refocus = () => requestAnimationFrame(() => stageRef.current?.focus({ preventScroll: true }));
  const commitEdit = useCallback(() => {
    const e = state.current.editing;
    if (!e) return;
    setEditing(null);
    state.current.editing = null;
    const t = findTopic(state.current.sheet.root, e.id);
    if (t) {
      const task = taskOf(t.title);
      const title = task ? `${task.checked ? "[x]" : "[]"} ${e.draft}` : e.draft;
      if (title !== t.title) {
        changeRoot((r) => updateTopic(r, e.id, { title }));
        titleChanged?.current?.(e.id, e.draft);
      }
    }
    refocus();
  }, [changeRoot]); // eslint-disable-line react-hooks/exhaustive-deps
  const cancelEdit = useCallback(() => {
    setEditing(null);
    state.current.editing = null;
    refocus();
  }, []); // eslint-disable-line react-hooks/exhaustive-deps

  const toggleTask = useCallback(
    (id: string) =>
      changeRoot((r) => {
        const t = findTopic(r, id);
        const task = t && taskOf(t.title);
        return task ? updateTopic(r, id, { title: `${task.checked ? "[]" : "[x]"} ${task.label}` }) : r;
      }),
    [changeRoot],
  );
  const toggleFoldOf = useCallback((id: string) => changeRoot((r) => toggleFold(r, id)), [changeRoot]);
  const setPriority = useCallback(
    (id: string, n: number) => changeRoot((r) => updateTopic(r, id, { markers: withPriority(findTopic(r, id)?.markers, n) })),
    [changeRoot],
  );
  const moveInto = useCallback(
    (id: string, targetId: string) => {
      changeRoot((r) => moveTopic(r, id, targetId));
      setSelected(id);
    },
    [changeRoot],
  );

  return { addChildTo, addSiblingOf, deleteSelected, startEdit, setDraft, commitEdit, cancelEdit, toggleTask, toggleFoldOf, setPriority, moveInto };
}
