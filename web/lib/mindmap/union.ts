// The union document: every mind map of the open workspaces as the sheets of one document, and
// the way back from an edited union to each source's own document.
import { seedDocument } from "./codec";
import type { MindmapDocument, Sheet } from "./model";

export interface UnionSource {
  root: string;
  relPath: string;
  /** The file name, with ".xmind". */
  name: string;
  /** The name of the workspace the file belongs to. */
  workspaceName: string;
  doc: MindmapDocument;
}

const stemOf = (name: string) => name.replace(/\.xmind$/i, "");

/**
 * The sources in order: by workspace in `workspaces` order, then by file name within one. Their
 * titles: the file name without ".xmind", or "<workspace> · <name>" when another source has the
 * same name (case-insensitively).
 */
export function orderSources<T extends { name: string; workspaceName: string; workspaceIndex: number }>(sources: readonly T[]): T[] {
  return [...sources].sort((a, b) => a.workspaceIndex - b.workspaceIndex || (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
}

export function sourceTitles(sources: readonly Pick<UnionSource, "name" | "workspaceName">[]): string[] {
  const counts = new Map<string, number>();
  for (const s of sources) counts.set(stemOf(s.name).toLowerCase(), (counts.get(stemOf(s.name).toLowerCase()) ?? 0) + 1);
  return sources.map((s) => {
    const stem = stemOf(s.name);
    return (counts.get(stem.toLowerCase()) ?? 0) > 1 ? `${s.workspaceName} · ${stem}` : stem;
  });
}

function composedTitle(sourceTitle: string, sheets: number, sheetTitle: string): string {
  return sheets > 1 && sheetTitle.trim() !== "" ? `${sourceTitle} · ${sheetTitle}` : sourceTitle;
}

/** The union of the sources' sheets; the first sheet active; the seed document for no sources. */
export function composeUnion(sources: readonly UnionSource[]): MindmapDocument {
  if (sources.length === 0) return seedDocument();
  const titles = sourceTitles(sources);
  const sheets: Sheet[] = [];
  sources.forEach((src, i) =>
    src.doc.sheets.forEach((s, j) =>
      sheets.push({ ...s, id: `u${i}-${j}-${s.id}`, title: composedTitle(titles[i], src.doc.sheets.length, s.title) }),
    ),
  );
  return { sheets, activeSheetId: sheets[0].id };
}

const UNION_ID = /^u(\d+)-(\d+)-(.*)$/s;

/**
 * Each source's document as the union holds it now: its sheets (by the source index in their
 * ids, in sheet order, ids restored, a title still as composed given back its own title) and its
 * active sheet. Sheets of unknown form or index are ignored.
 */
export function splitUnion(union: MindmapDocument, sources: readonly UnionSource[]): MindmapDocument[] {
  const titles = sourceTitles(sources);
  const groups: Array<Array<{ index: number; sheet: Sheet; unionId: string }>> = sources.map(() => []);
  for (const s of union.sheets) {
    const m = UNION_ID.exec(s.id);
    if (!m) continue;
    const i = Number(m[1]);
    if (i >= sources.length) continue;
    groups[i].push({ index: Number(m[2]), sheet: { ...s, id: m[3] }, unionId: s.id });
  }
  return sources.map((src, i) => {
    const group = groups[i].sort((a, b) => a.index - b.index);
    const sheets = group.map(({ index, sheet }) => {
      const original = src.doc.sheets[index];
      if (original && original.id === sheet.id && sheet.title === composedTitle(titles[i], src.doc.sheets.length, original.title))
        return { ...sheet, title: original.title };
      return sheet;
    });
    if (sheets.length === 0) return src.doc;
    const activeHere = group.find((g) => g.unionId === union.activeSheetId);
    const activeSheetId = activeHere
      ? activeHere.sheet.id
      : sheets.some((s) => s.id === src.doc.activeSheetId)
        ? src.doc.activeSheetId
        : sheets[0].id;
    return { sheets, activeSheetId };
  });
}

/** Deep structural equality: same keys, same values, arrays in order. */
export function deepEqual(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (typeof a !== "object" || typeof b !== "object" || a === null || b === null) return false;
  if (Array.isArray(a) !== Array.isArray(b)) return false;
  if (Array.isArray(a)) {
    const bb = b as unknown[];
    return a.length === bb.length && a.every((v, i) => deepEqual(v, bb[i]));
  }
  if (a instanceof Uint8Array || b instanceof Uint8Array) {
    if (!(a instanceof Uint8Array && b instanceof Uint8Array) || a.length !== b.length) return false;
    return a.every((v, i) => v === b[i]);
  }
  const ka = Object.keys(a);
  const kb = Object.keys(b);
  if (ka.length !== kb.length) return false;
  return ka.every(
    (k) => Object.prototype.hasOwnProperty.call(b, k) && deepEqual((a as Record<string, unknown>)[k], (b as Record<string, unknown>)[k]),
  );
}
