import { type RefObject, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";

import {
  activeSheet,
  type ConnectorStyle,
  DEFAULT_TOPIC_SIZE,
  layoutSheet,
  type MindmapDocument,
  type Placed,
  readConnectorStyle,
  type Sheet,
  type SheetLayout,
  type Size,
  type Structure,
  type Topic,
  updateSheet,
  writeConnectorStyle,
} from "@/lib/mindmap";

import { type FloatingNotes, useFloatingNotes } from "./useFloatingNotes";
import { type MindmapFile } from "./useMindmapFile";
import { useTopicActions } from "./useTopicActions";
import { type MindmapView, useMindmapView } from "./useMindmapView";

export interface Editing {
  id: string;
  draft: string;
}

/** What the stage, the toolbar, the sheet tabs and the keyboard act through. */
export interface MindmapEditorModel {
  file: MindmapFile;
  doc: MindmapDocument;
  sheet: Sheet;
  layout: SheetLayout;
  editable: boolean;
  selected: string | null;
  editing: Editing | null;
  showCompleted: boolean;
  connector: ConnectorStyle;
  viewport: MindmapView;
  select(id: string | null): void;
  /** Changes the active sheet's root, or that of the sheet `sheetId` (a change, saved). */
  changeRoot(fn: (root: Topic) => Topic, sheetId?: string): void;
  /** Changes the active sheet as a whole (its notes, its relationships). */
  changeSheet(fn: (s: Sheet) => Sheet): void;
  notes: FloatingNotes;
  addChildTo(id: string | null): void;
  addSiblingOf(id: string | null): void;
  deleteSelected(): void;
  startEdit(id: string, draft?: string): void;
  setDraft(text: string): void;
  commitEdit(): void;
  cancelEdit(): void;
  toggleTask(id: string): void;
  toggleFoldOf(id: string): void;
  setPriority(id: string, n: number): void;
  moveInto(id: string, targetId: string): void;
  setStructure(s: Structure): void;
  setConnector(s: ConnectorStyle): void;
  setShowCompleted(on: boolean): void;
  switchSheet(id: string): void;
  /** A change of the whole document that makes another sheet active (add, delete). */
  changeSheets(next: MindmapDocument): void;
  fitNow(): void;
  measured(id: string, w: number, h: number): void;
  /** The topics the stage draws now (the fit waits until they are all measured). */
  shown: { current: readonly Placed[] };
}

export interface EditorOptions {
  /** Hears each title changed by editing (its new label). */
  onTitleChanged?: (id: string, label: string) => void;
  editable: boolean;
  openReminders?: Readonly<Record<string, unknown>>;
  canAttachReminder?: boolean;
}

/** The editor over an opened file: selection, title editing, measured sizes, the layout and the view. */
export function useMindmapEditor(
  file: MindmapFile,
  doc: MindmapDocument,
  stageRef: RefObject<HTMLElement | null>,
  options: EditorOptions,
): MindmapEditorModel {
  const { editable } = options;
  const { change, show } = file;
  const sheet = activeSheet(doc);
  const [selected, setSelected] = useState<string | null>(sheet.root.id);
  const [editing, setEditing] = useState<Editing | null>(null);
  const [showCompleted, setShowCompletedState] = useState(true);
  const [connector, setConnectorState] = useState<ConnectorStyle>(readConnectorStyle);
  const [sizes, setSizes] = useState<ReadonlyMap<string, Size>>(() => new Map());
  const viewport = useMindmapView(stageRef);
  const fitPending = useRef(true);
  const reported = useRef(new Map<string, Size>());
  const shown = useRef<readonly Placed[]>([]);

  const openReminders = options.canAttachReminder ? options.openReminders : undefined;
  const layout = useMemo(
    () => layoutSheet(sheet.root, sheet.structure, (id) => sizes.get(id) ?? DEFAULT_TOPIC_SIZE, { showCompleted, openReminders }),
    [sheet.root, sheet.structure, sizes, showCompleted, openReminders],
  );
  const state = useRef({ doc, sheet, layout, selected, editing });
  state.current = { doc, sheet, layout, selected, editing };

  // a file opened (not the editor's own save coming back): its root selected, fitted once measured
  useEffect(() => {
    setSelected(activeSheet(file.doc ?? doc).root.id);
    setEditing(null);
    fitPending.current = true;
  }, [file.opened]); // eslint-disable-line react-hooks/exhaustive-deps

  const sizesRef = useRef(sizes);
  sizesRef.current = sizes;
  const measured = useCallback((id: string, w: number, h: number) => {
    const old = sizesRef.current.get(id);
    if (!old || old.w !== w || old.h !== h) reported.current.set(id, { w, h });
  }, []);

  // the sizes the topics reported in this commit go in at once; the fit waits until every visible topic has one
  useLayoutEffect(() => {
    if (reported.current.size > 0) {
      const batch = reported.current;
      reported.current = new Map();
      setSizes((old) => {
        const next = new Map(old);
        for (const [id, s] of batch) next.set(id, s);
        return next;
      });
      return;
    }
    if (fitPending.current && shown.current.every((p) => sizes.has(p.topic.id))) {
      fitPending.current = false;
      viewport.fit(layout.box);
    }
  });

  const changeRoot = useCallback(
    (fn: (root: Topic) => Topic, sheetId?: string) => {
      const id = sheetId ?? state.current.sheet.id;
      change((d) =>
        updateSheet(d, id, (s) => {
          const root = fn(s.root);
          return root === s.root ? s : { ...s, root };
        }),
      );
    },
    [change, show],
  );

  const changeSheet = useCallback(
    (fn: (s: Sheet) => Sheet) => {
      const id = state.current.sheet.id;
      change((d) => updateSheet(d, id, fn));
    },
    [change],
  );
  const notes = useFloatingNotes(state, changeSheet, editable);

  const titleChanged = useRef(options.onTitleChanged);
  titleChanged.current = options.onTitleChanged;
  const actions = useTopicActions({ state, changeRoot, setSelected, setEditing, editable, stageRef, titleChanged });

  const setStructure = useCallback(
    (structure: Structure) => {
      const id = state.current.sheet.id;
      fitPending.current = true;
      change((d) => updateSheet(d, id, (s) => (s.structure === structure ? s : { ...s, structure })));
    },
    [change, show],
  );
  const setConnector = useCallback((s: ConnectorStyle) => {
    setConnectorState(s);
    writeConnectorStyle(s);
  }, []);
  const setShowCompleted = useCallback((on: boolean) => {
    fitPending.current = true;
    setShowCompletedState(on);
  }, []);
  const switchSheet = useCallback(
    (id: string) => {
      const d = state.current.doc;
      const s = d.sheets.find((x) => x.id === id);
      if (!s || d.activeSheetId === id) return;
      show({ ...d, activeSheetId: id });
      setSelected(s.root.id);
      setEditing(null);
      fitPending.current = true;
    },
    [change, show],
  );
  const changeSheets = useCallback(
    (next: MindmapDocument) => {
      change(next);
      setSelected(activeSheet(next).root.id);
      setEditing(null);
      fitPending.current = true;
    },
    [change, show],
  );
  const fitNow = useCallback(() => viewport.fit(state.current.layout.box), [viewport]);

  return {
    file,
    doc,
    sheet,
    layout,
    editable,
    selected: selected && layout.byId.has(selected) ? selected : null,
    editing,
    showCompleted,
    connector,
    viewport,
    select: setSelected,
    changeRoot,
    changeSheet,
    notes,
    ...actions,
    setStructure,
    setConnector,
    setShowCompleted,
    switchSheet,
    changeSheets,
    fitNow,
    measured,
    shown,
  };
}
