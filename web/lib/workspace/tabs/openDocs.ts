// The open documents of a workspace: the tabs in order and the active one, stored under
// "orvane:opendocs:<main root>". Pure functions over {tabs, active}.
import { documentKindOf } from "./docKinds";
import { isPseudoPath, restorablePath, sameRef, tabKey, type DocRef } from "./docRef";

export interface OpenTab extends DocRef {
  name?: string;
}

export interface OpenDocs {
  tabs: OpenTab[];
  active: DocRef | null;
}

export const EMPTY_DOCS: OpenDocs = { tabs: [], active: null };

export function openDocsKey(mainRoot: string): string {
  return `orvane:opendocs:${mainRoot}`;
}

function readEntry(raw: unknown, mainRoot: string): OpenTab | null {
  if (typeof raw === "string") return raw !== "" ? { root: mainRoot, relPath: raw } : null;
  if (typeof raw !== "object" || raw === null) return null;
  const e = raw as Record<string, unknown>;
  if (typeof e.relPath !== "string" || e.relPath === "") return null;
  const tab: OpenTab = { root: typeof e.root === "string" && e.root !== "" ? e.root : mainRoot, relPath: e.relPath };
  if (typeof e.name === "string" && e.name !== "") tab.name = e.name;
  return tab;
}

/**
 * Reads the stored text. Duplicate tabs are dropped, and terminal tabs whose session is not known
 * (`isSessionKnown`). The active tab resolves to its tab; when it named a terminal that is gone,
 * the first tab becomes active. Any parse failure reads as no tabs.
 */
export function parseOpenDocs(text: string | null, mainRoot: string, restorable: (relPath: string) => boolean = restorablePath): OpenDocs {
  if (text == null) return EMPTY_DOCS;
  let raw: unknown;
  try {
    raw = JSON.parse(text);
  } catch {
    return EMPTY_DOCS;
  }
  if (typeof raw !== "object" || raw === null || !Array.isArray((raw as { tabs?: unknown }).tabs)) return EMPTY_DOCS;
  const seen = new Set<string>();
  const tabs: OpenTab[] = [];
  for (const entry of (raw as { tabs: unknown[] }).tabs) {
    const tab = readEntry(entry, mainRoot);
    if (!tab) continue;
    const key = tabKey(tab);
    if (seen.has(key)) continue;
    if (isPseudoPath(tab.relPath) && !restorable(tab.relPath)) continue;
    seen.add(key);
    tabs.push(tab);
  }
  const wanted = readEntry((raw as { active?: unknown }).active, mainRoot);
  let active: DocRef | null = null;
  if (wanted) {
    const match = tabs.find((t) => sameRef(t, wanted));
    if (match) active = { root: match.root, relPath: match.relPath };
    else if ((documentKindOf(wanted.relPath) || (isPseudoPath(wanted.relPath) && !restorable(wanted.relPath))) && tabs.length > 0) active = { root: tabs[0].root, relPath: tabs[0].relPath };
  }
  return { tabs, active };
}

export function serializeOpenDocs(docs: OpenDocs): string {
  return JSON.stringify({
    tabs: docs.tabs.map((t) => (t.name ? { root: t.root, relPath: t.relPath, name: t.name } : { root: t.root, relPath: t.relPath })),
    active: docs.active ? { root: docs.active.root, relPath: docs.active.relPath } : null,
  });
}

const plain = (ref: DocRef): DocRef => ({ root: ref.root, relPath: ref.relPath });

/** Activates an open tab (renamed when a different name is given), else appends and activates it. */
export function openTab(docs: OpenDocs, ref: DocRef, name?: string): OpenDocs {
  const i = docs.tabs.findIndex((t) => sameRef(t, ref));
  if (i < 0) {
    const tab: OpenTab = name ? { ...plain(ref), name } : plain(ref);
    return { tabs: [...docs.tabs, tab], active: plain(ref) };
  }
  const existing = docs.tabs[i];
  const tabs = name && name !== existing.name ? docs.tabs.map((t, j) => (j === i ? { ...t, name } : t)) : docs.tabs;
  return { tabs, active: plain(existing) };
}

export function activateTab(docs: OpenDocs, ref: DocRef): OpenDocs {
  const tab = docs.tabs.find((t) => sameRef(t, ref));
  return tab ? { ...docs, active: plain(tab) } : docs;
}

/** Removes a tab; when it was active, the tab now at its index becomes active, else the one before. */
export function closeTab(docs: OpenDocs, ref: DocRef): OpenDocs {
  const i = docs.tabs.findIndex((t) => sameRef(t, ref));
  if (i < 0) return docs;
  const tabs = docs.tabs.filter((_, j) => j !== i);
  if (!sameRef(docs.active, ref)) return { tabs, active: docs.active };
  const next = tabs[i] ?? tabs[i - 1] ?? null;
  return { tabs, active: next ? plain(next) : null };
}

/** Moves the tab of `from` to the index of `to`. */
export function reorderTabs(docs: OpenDocs, from: DocRef, to: DocRef): OpenDocs {
  const i = docs.tabs.findIndex((t) => sameRef(t, from));
  const j = docs.tabs.findIndex((t) => sameRef(t, to));
  if (i < 0 || j < 0 || i === j) return docs;
  const tabs = [...docs.tabs];
  const [moved] = tabs.splice(i, 1);
  tabs.splice(j, 0, moved);
  return { ...docs, tabs };
}

/** Moves or drops every tab through `remap`; a moved tab that meets an open one merges into it. */
export function remapTabs(docs: OpenDocs, remap: (ref: DocRef) => DocRef | null): OpenDocs {
  let changed = false;
  const seen = new Set<string>();
  const tabs: OpenTab[] = [];
  for (const t of docs.tabs) {
    const to = remap(t);
    if (to !== t) changed = true;
    if (!to) continue;
    const key = tabKey(to);
    if (seen.has(key)) continue;
    seen.add(key);
    // a moved document loses its stored name: it named the old file
    tabs.push(to === t ? t : plain(to));
  }
  if (!changed) return docs;
  let active = docs.active ? remap(docs.active) : null;
  if (docs.active && !active) {
    // the active tab went away: its neighbour takes over, as when it is closed
    const i = docs.tabs.findIndex((t) => sameRef(t, docs.active));
    const after = docs.tabs.slice(i + 1).find((t) => remap(t));
    const before = docs.tabs
      .slice(0, Math.max(i, 0))
      .reverse()
      .find((t) => remap(t));
    const next = after ? remap(after) : before ? remap(before) : null;
    active = next ? plain(next) : null;
  }
  return { tabs, active: active ? plain(active) : null };
}
