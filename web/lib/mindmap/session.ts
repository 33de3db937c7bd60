// The editor's life with one file: the undo and redo stacks of whole documents, and the saver that
// packs each change and hands the latest pack to the host, remembering its own packs so that the
// file coming back after its own write is not opened again.
import { packXmind, type ZipExtra } from "./codec";
import { activeSheet, type MindmapDocument } from "./model";

export const HISTORY_LIMIT = 100;
export const OWN_SAVES_LIMIT = 24;

export interface History {
  undo: MindmapDocument[];
  redo: MindmapDocument[];
}

export const emptyHistory = (): History => ({ undo: [], redo: [] });

/** After a change from `previous`: it goes on the undo stack (the oldest beyond 100 dropped), redo is cleared. */
export function recordChange(h: History, previous: MindmapDocument): History {
  const undo = [...h.undo, previous];
  if (undo.length > HISTORY_LIMIT) undo.splice(0, undo.length - HISTORY_LIMIT);
  return { undo, redo: [] };
}

/** Undo from `current`: the document to show and the stacks after; null when there is nothing to undo. */
export function undoChange(h: History, current: MindmapDocument): { doc: MindmapDocument; history: History } | null {
  if (h.undo.length === 0) return null;
  return { doc: h.undo[h.undo.length - 1], history: { undo: h.undo.slice(0, -1), redo: [...h.redo, current] } };
}

export function redoChange(h: History, current: MindmapDocument): { doc: MindmapDocument; history: History } | null {
  if (h.redo.length === 0) return null;
  return { doc: h.redo[h.redo.length - 1], history: { undo: [...h.undo, current], redo: h.redo.slice(0, -1) } };
}

export interface SheetInfo {
  id: string;
  title: string;
}

export interface SaverHooks {
  /** Takes the packed file and the active sheet; a rejection leaves the change unsaved. */
  hand(base64: string, sheet: SheetInfo): Promise<void> | void;
  onDirtyChange?(dirty: boolean): void;
  /** Packs a document; packXmind unless a test says otherwise. */
  pack?(doc: MindmapDocument, extras: readonly ZipExtra[]): Promise<string>;
  /** Waits before packing (the editor: until the change has been painted); a change made meanwhile packs instead. */
  defer?(): Promise<void>;
}

/** Packs and hands over each change; only the latest pack is handed over. */
export class MindmapSaver {
  private latest = 0;
  private own: string[] = [];
  private dirty = false;
  /** The save under way, for tests and the page's benchmark. */
  pending: Promise<void> = Promise.resolve();

  constructor(private readonly hooks: SaverHooks) {}

  private setDirty(dirty: boolean): void {
    if (this.dirty === dirty) return;
    this.dirty = dirty;
    this.hooks.onDirtyChange?.(dirty);
  }

  get isDirty(): boolean {
    return this.dirty;
  }

  /** Whether `base64` is one of this editor's recent packs (the host handing back its own write). */
  isOwn(base64: string): boolean {
    return this.own.includes(base64);
  }

  private remember(base64: string): void {
    if (this.own.length >= OWN_SAVES_LIMIT) this.own = [];
    this.own.push(base64);
  }

  /**
   * Saves `doc`: dirty from now until its pack is handed over. A pack overtaken by a later change is
   * dropped; a pack or hand-over that fails leaves the change dirty and unsaved, so that the next
   * change (or undo) saves it with itself.
   */
  save(doc: MindmapDocument, extras: readonly ZipExtra[]): Promise<void> {
    const seq = ++this.latest;
    this.setDirty(true);
    const pack = this.hooks.pack ?? packXmind;
    const s = activeSheet(doc);
    const sheet = { id: s.id, title: s.title };
    this.pending = (async () => {
      await this.hooks.defer?.();
      if (seq !== this.latest) return;
      let base64: string;
      try {
        base64 = await pack(doc, extras);
      } catch {
        return; // nothing was written: the change stays unsaved
      }
      if (seq !== this.latest) return;
      this.remember(base64);
      try {
        await this.hooks.hand(base64, sheet);
      } catch {
        return;
      }
      if (seq === this.latest) this.setDirty(false);
    })();
    return this.pending;
  }
}
