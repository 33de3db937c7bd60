// The review of a mind map on change: each write of a sheet is queued by root, path and sheet (a
// later write of the same sheet replaces the queued one); 1,500 ms after the last write the queue
// is worked off one entry at a time.
import { normalizeRoot } from "@/lib/paths";

export const MINDMAP_REVIEW_DELAY_MS = 1_500;

export interface QueuedSheet {
  root: string;
  relPath: string;
  sheetId?: string;
}

export interface MindmapQueue {
  push(entry: QueuedSheet): void;
  clear(): void;
  size(): number;
}

export function createMindmapQueue(review: (entry: QueuedSheet) => Promise<unknown>, delay = MINDMAP_REVIEW_DELAY_MS): MindmapQueue {
  const queue = new Map<string, QueuedSheet>();
  let timer: ReturnType<typeof setTimeout> | null = null;
  let working = false;
  let stopped = false;

  async function work(): Promise<void> {
    if (working) return;
    working = true;
    try {
      while (!stopped && queue.size > 0 && timer === null) {
        const [key, entry] = queue.entries().next().value as [string, QueuedSheet];
        queue.delete(key);
        await review(entry).catch(() => undefined);
      }
    } finally {
      working = false;
    }
  }

  return {
    push(entry) {
      stopped = false;
      const key = `${normalizeRoot(entry.root)}\u0000${entry.relPath}\u0000${entry.sheetId ?? ""}`;
      queue.delete(key);
      queue.set(key, entry);
      if (timer !== null) clearTimeout(timer);
      timer = setTimeout(() => {
        timer = null;
        void work();
      }, delay);
    },
    clear() {
      stopped = true;
      queue.clear();
      if (timer !== null) clearTimeout(timer);
      timer = null;
    },
    size: () => queue.size,
  };
}
