// The union's way back to its files: each save of the union is held for 400 ms (the latest
// wins), then the union is split and every source whose document differs from what was last
// written for it is packed with its own other entries and written, with its active sheet. What
// it wrote is remembered, so that a file coming back as its own write is not read again.
import { type ZipExtra, packXmind, unpackXmind } from "./codec";
import { activeSheet, type MindmapDocument } from "./model";
import type { SheetInfo } from "./session";
import { deepEqual, splitUnion, type UnionSource } from "./union";

export const UNION_SAVE_DELAY_MS = 400;

export interface UnionFile extends UnionSource {
  extras: readonly ZipExtra[];
}

export interface UnionSaverHooks {
  write(source: UnionFile, base64: string, sheet: SheetInfo): Promise<void>;
  pack?(doc: MindmapDocument, extras: readonly ZipExtra[]): Promise<string>;
  /** Reads the union's own pack back (unpackXmind unless a test says otherwise). */
  unpack?(base64: string): Promise<MindmapDocument>;
  delayMs?: number;
  onError?(error: unknown): void;
}

export class UnionSaver {
  private timer: ReturnType<typeof setTimeout> | null = null;
  private pendingSave: string | MindmapDocument | null = null;
  private written: MindmapDocument[];
  private own = new Set<string>();
  /** The save under way (tests and the benchmark wait on it). */
  running: Promise<void> = Promise.resolve();

  constructor(
    private readonly sources: readonly UnionFile[],
    private readonly hooks: UnionSaverHooks,
  ) {
    this.written = sources.map((s) => s.doc);
  }

  /** Takes the union (packed, or as a document); written after the delay unless a later save comes first. */
  save(union: string | MindmapDocument): void {
    this.pendingSave = union;
    if (this.timer) clearTimeout(this.timer);
    this.timer = setTimeout(() => void this.flush(), this.hooks.delayMs ?? UNION_SAVE_DELAY_MS);
  }

  get hasPending(): boolean {
    return this.pendingSave !== null;
  }

  /** Writes the pending save now (after the one under way); nothing when none waits. */
  flush(): Promise<void> {
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
    const union = this.pendingSave;
    this.pendingSave = null;
    if (union === null) return this.running;
    this.running = this.running.then(() => this.write(union));
    return this.running;
  }

  /** Whether a file's contents are one of this union's own writes. */
  isOwn(base64: string): boolean {
    return this.own.has(base64);
  }

  private async write(saved: string | MindmapDocument): Promise<void> {
    try {
      const union =
        typeof saved === "string" ? await (this.hooks.unpack ?? (async (b) => (await unpackXmind(b, { extras: false })).doc))(saved) : saved;
      const docs = splitUnion(union, this.sources);
      for (let i = 0; i < docs.length; i++) {
        if (deepEqual(docs[i], this.written[i])) continue;
        const packed = await (this.hooks.pack ?? packXmind)(docs[i], this.sources[i].extras);
        const s = activeSheet(docs[i]);
        this.own.add(packed);
        await this.hooks.write(this.sources[i], packed, { id: s.id, title: s.title });
        this.written[i] = docs[i];
      }
    } catch (error) {
      this.hooks.onError?.(error);
    }
  }
}

const UNION_ID = /^u(\d+)-(\d+)-/;

/** The source index a union sheet id names; null for another form. */
export function unionSourceOf(sheetId: string): number | null {
  const m = UNION_ID.exec(sheetId);
  return m ? Number(m[1]) : null;
}

/**
 * New-sheet ids for the union: "u<source>-<next index>-<id>", the source being the active
 * sheet's, the index past every sheet that source has had.
 */
export function unionSheetIds(sources: readonly UnionSource[]) {
  const next = sources.map((s) => s.doc.sheets.length);
  let active = 0;
  return {
    setActive(sheetId: string) {
      const i = unionSourceOf(sheetId);
      if (i !== null && i < sources.length) active = i;
    },
    get active() {
      return active;
    },
    resolve(id: string): string {
      return `u${active}-${next[active]++}-${id}`;
    },
  };
}

/** A sheet of the union can go only while its source keeps another sheet there. */
export function canDeleteUnionSheet(sheetId: string, doc: MindmapDocument): boolean {
  const i = unionSourceOf(sheetId);
  if (i === null) return doc.sheets.length > 1;
  return doc.sheets.some((s) => s.id !== sheetId && unionSourceOf(s.id) === i);
}
