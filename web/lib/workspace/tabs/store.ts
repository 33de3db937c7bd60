// The document tabs and panes of the open workspace: one store holding the open documents, the
// tab pins, the pane tree, the tab colours and the history of active documents. It follows the
// open workspace (`attachWorkspace`) and writes each workspace's keys on every change, so every
// workspace gets its own tabs and panes back when it opens again.
import { useSyncExternalStore } from "react";

import { jsonStorage, writeTolerant } from "@/lib/client";

import { readColorMap, setColor, subscribeColorMap, type ColorMap } from "@/lib/workspace/store/colors";

import { discardDraft, applyDraftChange } from "./drafts";
import { documentKindOf } from "./docKinds";
import { docKey, isPseudoPath, remapKey, remapRef, sameRef, type DocRef, type PathChange } from "./docRef";
import * as docs from "./openDocs";
import type { OpenDocs, OpenTab } from "./openDocs";
import * as panes from "./paneTree";
import type { Orient, PaneState } from "./paneTree";
import { registerReferenceStore } from "./references";

export type NoteMode = "edit" | "preview" | "annotate";

export interface TabsState {
  /** The main root whose tabs these are; "" while no workspace is attached. */
  mainRoot: string;
  docs: OpenDocs;
  /** Reference keys of the pinned tabs, in pin order. */
  pins: string[];
  panes: PaneState;
  colors: ColorMap;
  /** The last 20 active documents, newest first (memory only). */
  history: DocRef[];
  noteMode: NoteMode;
}

export const TAB_COLORS_KEY = "orvane:tab-colors";
const HISTORY_MAX = 20;

export function tabPinsKey(mainRoot: string): string {
  return `orvane:tabpins:${mainRoot}`;
}

function readPins(mainRoot: string): string[] {
  const raw = jsonStorage.get<unknown>(tabPinsKey(mainRoot));
  return Array.isArray(raw) ? [...new Set(raw.filter((k): k is string => typeof k === "string" && k !== ""))] : [];
}

const plain = (ref: DocRef): DocRef => ({ root: ref.root, relPath: ref.relPath });

function emptyState(): TabsState {
  return { mainRoot: "", docs: docs.EMPTY_DOCS, pins: [], panes: panes.singlePane(), colors: {}, history: [], noteMode: "edit" };
}

/** Reads a workspace's stored tabs and panes; an empty focused pane shows the last tab that is no document of a registered kind. */
export function loadWorkspaceTabs(mainRoot: string): TabsState {
  const d = docs.parseOpenDocs(localStorage.getItem(docs.openDocsKey(mainRoot)), mainRoot);
  let p = panes.restorePanes(localStorage.getItem(panes.panesKey(mainRoot)));
  let active = d.active;
  if (!panes.focusedRef(p)) {
    const last = [...d.tabs].reverse().find((t) => !documentKindOf(t.relPath));
    if (last) {
      p = panes.setPaneRef(p, p.focusedId, plain(last));
      active = plain(last);
    }
  }
  return followFocus({
    mainRoot,
    docs: { tabs: d.tabs, active },
    pins: readPins(mainRoot),
    panes: p,
    colors: readColorMap(TAB_COLORS_KEY),
    history: active ? [active] : [],
    noteMode: "edit",
  });
}

function persist(prev: TabsState | null, next: TabsState): void {
  if (!next.mainRoot) return;
  const same = prev != null && prev.mainRoot === next.mainRoot;
  // when storage stays full, the state lives on in memory for this session
  if (!same || prev.docs !== next.docs) writeTolerant(docs.openDocsKey(next.mainRoot), docs.serializeOpenDocs(next.docs));
  if (!same || prev.panes !== next.panes) writeTolerant(panes.panesKey(next.mainRoot), panes.serializePanes(next.panes));
  if (!same || prev.pins !== next.pins) writeTolerant(tabPinsKey(next.mainRoot), JSON.stringify(next.pins));
}

/** Moves or drops the colour keys a change touches; answers the map after it. */
function remapTabColors(change: PathChange): ColorMap {
  const map = readColorMap(TAB_COLORS_KEY);
  const moves: Array<[string, string | null, string]> = [];
  for (const [k, v] of Object.entries(map)) {
    const to = remapKey(k, change);
    if (to !== k) moves.push([k, to, v]);
  }
  for (const [from] of moves) setColor(TAB_COLORS_KEY, from, null);
  for (const [, to, v] of moves) if (to != null) setColor(TAB_COLORS_KEY, to, v);
  return moves.length > 0 ? readColorMap(TAB_COLORS_KEY) : map;
}

let state: TabsState = emptyState();
let colorsWatched = false;
const listeners = new Set<() => void>();

function commit(next: TabsState): void {
  if (next === state) return;
  persist(state, next);
  state = next;
  for (const l of [...listeners]) l();
}

export function getTabsState(): TabsState {
  return state;
}

export function subscribeTabs(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function useTabsState(): TabsState {
  return useSyncExternalStore(subscribeTabs, getTabsState, getTabsState);
}

/** Makes `mainRoot`'s tabs and panes current (read from storage when it changes); "" detaches. */
export function attachWorkspace(mainRoot: string): void {
  if (!colorsWatched && typeof window !== "undefined") {
    // colours set elsewhere (another window, the frame) show here too
    colorsWatched = true;
    subscribeColorMap(TAB_COLORS_KEY, () => {
      const colors = readColorMap(TAB_COLORS_KEY);
      if (JSON.stringify(colors) !== JSON.stringify(state.colors)) commit({ ...state, colors });
    });
  }
  if (state.mainRoot === mainRoot) return;
  state = mainRoot ? loadWorkspaceTabs(mainRoot) : emptyState();
  for (const l of [...listeners]) l();
}

export function resetTabsForTest(): void {
  state = emptyState();
  openListeners.clear();
}

// ---- derived ----

export function isPinned(s: TabsState, ref: DocRef): boolean {
  return !isPseudoPath(ref.relPath) && s.pins.includes(docKey(ref));
}

/** The tabs in display order: pinned ones first, in pin order, then all others in stored order. */
export function orderedTabs(s: TabsState): OpenTab[] {
  const pinned = s.pins.map((k) => s.docs.tabs.find((t) => !isPseudoPath(t.relPath) && docKey(t) === k)).filter((t): t is OpenTab => t != null);
  return [...pinned, ...s.docs.tabs.filter((t) => !pinned.includes(t))];
}

/** The focused pane's document. */
export function focusedRefOf(s: TabsState): DocRef | null {
  return panes.focusedRef(s.panes);
}

/** More than one pane. */
export function isSplitState(s: TabsState): boolean {
  return panes.isSplit(s.panes);
}

export function tabColor(s: TabsState, ref: DocRef): string | null {
  return s.colors[docKey(ref)] ?? null;
}

// ---- operations ----

function pushHistory(history: DocRef[], ref: DocRef | null): DocRef[] {
  if (!ref) return history;
  return [plain(ref), ...history.filter((h) => !sameRef(h, ref))].slice(0, HISTORY_MAX);
}

/** The active tab follows the focused pane when it shows an open tab. */
function followFocus(s: TabsState): TabsState {
  const ref = panes.focusedRef(s.panes);
  const tab = ref ? s.docs.tabs.find((t) => sameRef(t, ref)) : null;
  if (!tab || sameRef(s.docs.active, tab)) return s;
  return { ...s, docs: { ...s.docs, active: plain(tab) }, history: pushHistory(s.history, tab) };
}

export interface OpenOptions {
  /** The document's name, when the caller knows it. */
  name?: string;
  /** Show it in this pane instead of the focused one. */
  paneId?: string;
}

type OpenListener = (ref: DocRef) => void;
const openListeners = new Set<OpenListener>();

/** Called after every `openDocument` (the frame hides the changed-on-disk banner, closes palettes and the graph). */
export function onDocumentOpened(listener: OpenListener): () => void {
  openListeners.add(listener);
  return () => openListeners.delete(listener);
}

/**
 * Opens a document of the open workspace: opens its tab (renamed when a name is given), shows it
 * in the focused pane (a terminal already shown in a pane focuses that pane) and puts the note
 * mode back to edit. A reference of another workspace is the caller's to switch to first.
 */
export function openDocument(ref: DocRef, options: OpenOptions = {}): void {
  if (!state.mainRoot || !ref.relPath) return;
  const p = options.paneId
    ? panes.focusPane(panes.setPaneRef(state.panes, options.paneId, plain(ref)), options.paneId)
    : panes.openInFocused(state.panes, plain(ref));
  const d = docs.openTab(state.docs, ref, options.name);
  commit({ ...state, docs: d, panes: p, history: pushHistory(state.history, d.active), noteMode: "edit" });
  for (const l of [...openListeners]) l(plain(ref));
}

export function setNoteMode(mode: NoteMode): void {
  if (state.noteMode !== mode) commit({ ...state, noteMode: mode });
}

/**
 * Closes a tab. When it was the focused document and the panes are not split, the most recently
 * active tab still open shows next (else the tab after it, else the one before) in one pane;
 * otherwise every pane showing it goes. Its pending draft is discarded.
 */
export function closeDocument(ref: DocRef): void {
  const s = state;
  const index = s.docs.tabs.findIndex((t) => sameRef(t, ref));
  const shown = panes.leavesOf(s.panes.tree).some((l) => sameRef(l.payload, ref));
  documentKindOf(ref.relPath)?.closeTab?.(plain(ref), shown);
  discardDraft(ref);
  let d = docs.closeTab(s.docs, ref);
  let p: PaneState;
  const history = s.history.filter((h) => !sameRef(h, ref));
  if (sameRef(panes.focusedRef(s.panes), ref) && !panes.isSplit(s.panes)) {
    const recent = history.find((h) => d.tabs.some((t) => sameRef(t, h)));
    const next = recent ?? (index >= 0 ? (s.docs.tabs[index + 1] ?? s.docs.tabs[index - 1]) : null) ?? null;
    p = panes.resetTo(next ? plain(next) : null);
    d = { ...d, active: next ? plain(next) : null };
  } else {
    p = panes.dropRef(s.panes, ref);
  }
  commit(followFocus({ ...s, docs: d, panes: p, history }));
}

function closeMany(keep: DocRef, pick: (tabs: OpenTab[], index: number) => OpenTab[]): void {
  openDocument(keep);
  const ordered = orderedTabs(state);
  const index = ordered.findIndex((t) => sameRef(t, keep));
  for (const t of pick(ordered, index)) if (!isPinned(state, t) && !sameRef(t, keep)) closeDocument(t);
}

/** Activates `ref` and closes every other unpinned tab. */
export function closeOtherTabs(ref: DocRef): void {
  closeMany(ref, (tabs) => tabs);
}

/** Activates `ref` and closes the unpinned tabs after it. */
export function closeTabsToRight(ref: DocRef): void {
  closeMany(ref, (tabs, i) => tabs.slice(i + 1));
}

/** Closes every unpinned tab. */
export function closeAllTabs(): void {
  for (const t of orderedTabs(state)) if (!isPinned(state, t)) closeDocument(t);
}

/** Moves from's tab to to's index; between two pinned tabs the pin order moves too (pinned tabs show in pin order). */
export function reorderTab(from: DocRef, to: DocRef): void {
  let pins = state.pins;
  if (isPinned(state, from) && isPinned(state, to)) {
    pins = [...pins];
    const [key] = pins.splice(pins.indexOf(docKey(from)), 1);
    pins.splice(pins.indexOf(docKey(to)) + (state.pins.indexOf(docKey(from)) < state.pins.indexOf(docKey(to)) ? 1 : 0), 0, key);
  }
  commit({ ...state, docs: docs.reorderTabs(state.docs, from, to), pins });
}

export function togglePin(ref: DocRef): void {
  if (isPseudoPath(ref.relPath)) return;
  const key = docKey(ref);
  const pins = state.pins.includes(key) ? state.pins.filter((k) => k !== key) : [...state.pins, key];
  commit({ ...state, pins });
}

export function setTabColor(ref: DocRef, color: string | null): void {
  setColor(TAB_COLORS_KEY, docKey(ref), color);
  commit({ ...state, colors: readColorMap(TAB_COLORS_KEY) });
}

// ---- panes ----

export function splitFocusedPane(orient: Orient): void {
  commit({ ...state, panes: panes.splitFocused(state.panes, orient) });
}

/** Closes a pane; a pane showing a document of a one-pane kind also closes its tab. */
export function closePane(id: string): void {
  const leaf = panes.findLeaf(state.panes.tree, id);
  if (!leaf) return;
  const ref = leaf.payload;
  let next: TabsState = { ...state, panes: panes.closePane(state.panes, id) };
  const kind = ref ? documentKindOf(ref.relPath) : null;
  if (ref && kind?.onePane) {
    kind.closeTab?.(plain(ref), true);
    next = { ...next, docs: docs.closeTab(next.docs, ref), history: next.history.filter((h) => !sameRef(h, ref)) };
  }
  commit(followFocus(next));
}

export function toggleMaximizePane(id: string): void {
  commit(followFocus({ ...state, panes: panes.toggleMaximize(state.panes, id) }));
}

export function focusPane(id: string): void {
  commit(followFocus({ ...state, panes: panes.focusPane(state.panes, id) }));
}

export function setSplitRatio(splitId: string, ratio: number): void {
  commit({ ...state, panes: panes.setSplitRatio(state.panes, splitId, ratio) });
}

/** Shows `ref` in one pane and focuses it (its tab opens too). */
export function showInPane(paneId: string, ref: DocRef): void {
  openDocument(ref, { paneId });
}

/** Moves the document of one pane into another, leaving the first empty. */
export function movePaneDocument(fromId: string, toId: string): void {
  commit(followFocus({ ...state, panes: panes.movePaneRef(state.panes, fromId, toId) }));
}

// ---- rename, move and delete ----

function remapPins(pins: string[], change: PathChange): string[] {
  let changed = false;
  const out: string[] = [];
  for (const k of pins) {
    const to = remapKey(k, change);
    if (to !== k) changed = true;
    if (to != null && !out.includes(to)) out.push(to);
  }
  return changed ? out : pins;
}

/** A workspace's tabs, pins, panes and history after a change: moved documents follow, removed ones close. */
export function applyChangeToTabs(s: TabsState, change: PathChange): TabsState {
  const remap = (r: DocRef) => remapRef(r, change);
  const d = docs.remapTabs(s.docs, remap);
  let p = panes.applyPathChange(s.panes, change);
  if (!panes.focusedRef(p) && !panes.isSplit(p) && panes.focusedRef(s.panes) && d.active) {
    p = panes.setPaneRef(p, p.focusedId, d.active);
  }
  const history = s.history.map(remap).filter((r): r is DocRef => r != null);
  const pins = remapPins(s.pins, change);
  if (d === s.docs && p === s.panes && pins === s.pins && history.length === s.history.length && history.every((h, i) => h === s.history[i]))
    return s;
  return followFocus({ ...s, docs: d, panes: p, pins, history });
}

/** Moves one document's tab, panes, pin and colour to a new path of the same folder root (this store only). */
export function moveOpenDocument(root: string, from: string, to: string): void {
  const change: PathChange = { type: "rename", root, from, to };
  const next = applyChangeToTabs(state, change);
  commit({ ...next, colors: remapTabColors(change) });
}

function applyChange(change: PathChange, mainRoot: string): void {
  if (mainRoot === state.mainRoot) {
    commit(applyChangeToTabs(state, change));
    return;
  }
  // another workspace's stored tabs (a folder both use)
  const stored = loadWorkspaceTabs(mainRoot);
  const next = applyChangeToTabs(stored, change);
  if (next !== stored) persist(null, next);
}

registerReferenceStore("tabs", (change, { mainRoot }) => applyChange(change, mainRoot));
registerReferenceStore("tab-colors", (change) => {
  const colors = remapTabColors(change);
  if (JSON.stringify(colors) !== JSON.stringify(state.colors)) commit({ ...state, colors });
});
registerReferenceStore("drafts", (change) => applyDraftChange(change));
