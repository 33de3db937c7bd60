// The sessions menu: what the tab bar's sessions button and the rail's terminal button show of
// the sessions registry, how the popover groups its rows, where it goes, and what choosing a row
// opens. Pure rules beside the small open/closed stores the views read.
import { normalizeRoot } from "@/lib/paths";
import { getTabsState, openDocument, openWorkspaceTab, subscribeTabs, type DocRef } from "@/lib/workspace";

import { requestSessionFocus } from "./open";
import type { SessionRecord } from "./registry";

const isRunning = (r: SessionRecord) => r.provider != null && r.activity === "active";

/** The tab-bar button: the records of the workspace at `root`, and how many of them have an agent at work. */
export function workspaceSessions(records: readonly SessionRecord[], root: string): { count: number; running: number } {
  const mine = records.filter((r) => normalizeRoot(r.workspaceRoot) === normalizeRoot(root));
  return { count: mine.length, running: mine.filter(isRunning).length };
}

/** The rail's terminal button: its title's count and its dot (pulsing while an agent works). */
export function railSessions(records: readonly SessionRecord[]): { titleSuffix: string; dot: "attention" | "static" | null } {
  if (records.length === 0) return { titleSuffix: "", dot: null };
  return { titleSuffix: ` · ${records.length}`, dot: records.some(isRunning) ? "attention" : "static" };
}

export interface SessionGroup {
  root: string;
  /** The root's last folder name; empty for a record without a workspace. */
  name: string;
  records: SessionRecord[];
}

const lastFolder = (root: string) => normalizeRoot(root).split(/[\\/]/).filter(Boolean).pop() ?? "";

/** The records by workspace root, in the order the records come (the registry's: newest first). */
export function groupSessions(records: readonly SessionRecord[]): SessionGroup[] {
  const groups = new Map<string, SessionGroup>();
  for (const r of records) {
    const key = normalizeRoot(r.workspaceRoot);
    let group = groups.get(key);
    if (!group) groups.set(key, (group = { root: r.workspaceRoot, name: lastFolder(r.workspaceRoot), records: [] }));
    group.records.push(r);
  }
  return [...groups.values()];
}

export interface SessionRowView {
  active: boolean;
  /** The provider's name, or null for a plain terminal (the row says "Terminal"). */
  provider: string | null;
  /** Not the tab's root pane. */
  split: boolean;
  label: string;
  title: string;
  statusKey: "statusbar.sessions.promptRunning" | "statusbar.sessions.waiting" | "statusbar.sessions.open";
}

export function sessionRow(r: SessionRecord): SessionRowView {
  return {
    active: isRunning(r),
    provider: r.provider,
    split: r.pseudoPath !== r.ownerPath,
    label: r.label,
    title: r.cwd || r.label,
    statusKey: r.provider == null ? "statusbar.sessions.open" : r.activity === "active" ? "statusbar.sessions.promptRunning" : "statusbar.sessions.waiting",
  };
}

export interface AnchorRect {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

const EDGE = 8;

/**
 * Where the popover goes: below the anchor, its right edge at the anchor's ("below"), or to the
 * right of it ("beside", for the rail); at most 420 px or 94 % of the window wide and kept 8 px
 * inside it; at most min(60 % of the window, 520 px, the room below its top minus 34 px) high.
 */
export function sessionsPopoverPlace(
  anchor: AnchorRect,
  side: "below" | "beside",
  viewport: { width: number; height: number },
): { left: number; top: number; width: number; maxHeight: number } {
  const width = Math.min(420, viewport.width * 0.94);
  const x = side === "below" ? anchor.right - width : anchor.right + 6;
  const left = Math.max(EDGE, Math.min(x, viewport.width - width - EDGE));
  const top = side === "below" ? anchor.bottom + 4 : anchor.top;
  const maxHeight = Math.max(0, Math.min(viewport.height * 0.6, 520, viewport.height - top - 34));
  return { left, top, width, maxHeight };
}

export interface OpenRecordDeps {
  currentRoot(): string;
  /** Makes `root` the open workspace; resolves once its tabs are current. */
  switchTo(root: string): Promise<void>;
  open(ref: DocRef, name: string): void;
  focus(ownerPath: string, sessionId: string): void;
}

/** Waits (at most `ms`) until the tabs of `root` are the current ones. */
function tabsOf(root: string, ms = 5_000): Promise<void> {
  const here = () => normalizeRoot(getTabsState().mainRoot) === normalizeRoot(root);
  if (here()) return Promise.resolve();
  return new Promise((resolve) => {
    const done = () => {
      off();
      clearTimeout(timer);
      resolve();
    };
    const off = subscribeTabs(() => here() && done());
    const timer = setTimeout(done, ms);
  });
}

const pageDeps: OpenRecordDeps = {
  currentRoot: () => getTabsState().mainRoot,
  switchTo(root) {
    openWorkspaceTab(root);
    return tabsOf(root);
  },
  open: (ref, name) => openDocument(ref, { name }),
  focus: requestSessionFocus,
};

/**
 * Opens a record chosen in the sessions menu: its workspace first when it is not the open one,
 * then its tab (the split view that holds it) under the record's label, focusing its pane.
 */
export async function openSessionRecord(record: SessionRecord, deps: OpenRecordDeps = pageDeps): Promise<void> {
  const root = record.workspaceRoot;
  if (root && normalizeRoot(root) !== normalizeRoot(deps.currentRoot())) await deps.switchTo(root);
  deps.open({ root: root || deps.currentRoot(), relPath: record.ownerPath }, record.label);
  deps.focus(record.ownerPath, record.id);
}

/** A menu that is open at an anchor or closed; the views subscribe. */
export function anchoredMenu<T>() {
  let state: T | null = null;
  const listeners = new Set<() => void>();
  const set = (next: T | null) => {
    state = next;
    listeners.forEach((l) => l());
  };
  return {
    get: () => state,
    open: (at: T) => set(at),
    close: () => set(null),
    subscribe(l: () => void) {
      listeners.add(l);
      return () => void listeners.delete(l);
    },
  };
}

export const rectOf = (el: Element | undefined): AnchorRect => {
  const r = el?.getBoundingClientRect();
  return r ? { left: r.left, top: r.top, right: r.right, bottom: r.bottom } : { left: EDGE, top: EDGE, right: EDGE, bottom: EDGE };
};

/** The sessions popover: this workspace's records (the tab bar's) or every workspace's (the rail's). */
export const sessionsMenu = anchoredMenu<{ scope: "workspace" | "all"; anchor: AnchorRect }>();

/** The rail's SSH quick-connect menu. */
export const sshQuickMenu = anchoredMenu<{ anchor: AnchorRect }>();

/** What the quick-connect menu shows under a profile's name: user@host, and ":port" when not 22. */
export function quickConnectAddress(p: { user: string; host: string; port: number }): string {
  return `${p.user}@${p.host}${p.port !== 22 ? `:${p.port}` : ""}`;
}
