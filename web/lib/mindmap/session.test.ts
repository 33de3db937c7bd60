import { describe, expect, it, vi } from "vitest";

import {
  HISTORY_LIMIT,
  MindmapSaver,
  type MindmapDocument,
  OWN_SAVES_LIMIT,
  recordChange,
  redoChange,
  seedDocument,
  undoChange,
  emptyHistory,
} from "./index";

const doc = (n: number): MindmapDocument => {
  const d = seedDocument(`v${n}`, "2025-01-01T00:00:00.000Z");
  return { ...d, activeSheetId: d.sheets[0].id };
};

describe("history", () => {
  it("keeps the last 100 documents; undo and redo swap whole documents; a change clears redo", () => {
    let h = emptyHistory();
    for (let i = 0; i < HISTORY_LIMIT + 5; i++) h = recordChange(h, doc(i));
    expect(h.undo.length).toBe(100);
    expect(h.undo[0].sheets[0].root.title).toBe("v5");
    const current = doc(999);
    const back = undoChange(h, current)!;
    expect(back.doc.sheets[0].root.title).toBe("v104");
    expect(back.history.redo).toEqual([current]);
    const again = redoChange(back.history, back.doc)!;
    expect(again.doc).toBe(current);
    expect(again.history.undo.length).toBe(100);
    expect(recordChange(back.history, back.doc).redo).toEqual([]);
    expect(undoChange(emptyHistory(), current)).toBeNull();
  });
});

describe("saving", () => {
  it("hands over the latest pack with the active sheet and is dirty until then", async () => {
    const hand = vi.fn(async () => {});
    const dirty: boolean[] = [];
    let release!: () => void;
    const slow = new Promise<void>((r) => (release = r));
    const saver = new MindmapSaver({
      hand,
      onDirtyChange: (d) => dirty.push(d),
      pack: async (d) => {
        if (d.sheets[0].root.title === "v1") await slow;
        return `packed-${d.sheets[0].root.title}`;
      },
    });
    const first = saver.save(doc(1), []);
    const second = doc(2);
    await saver.save(second, []);
    release();
    await first;
    // the overtaken pack is dropped
    expect(hand.mock.calls).toEqual([["packed-v2", { id: second.sheets[0].id, title: "Sheet 1" }]]);
    expect(dirty).toEqual([true, false]);
    expect(saver.isOwn("packed-v2")).toBe(true);
    expect(saver.isOwn("packed-v1")).toBe(false);
  });

  it("keeps a change whose pack fails dirty and unsaved, and saves it with the next change", async () => {
    const hand = vi.fn(async () => {});
    const dirty: boolean[] = [];
    let fail = true;
    const saver = new MindmapSaver({
      hand,
      onDirtyChange: (d) => dirty.push(d),
      pack: async (d) => {
        if (fail) throw new Error("out of memory");
        return `packed-${d.sheets[0].root.title}`;
      },
    });
    await saver.save(doc(1), []);
    expect(hand).not.toHaveBeenCalled();
    expect(saver.isDirty).toBe(true);
    expect(dirty).toEqual([true]);
    fail = false;
    await saver.save(doc(2), []);
    expect(hand).toHaveBeenCalledTimes(1);
    expect(dirty).toEqual([true, false]);
  });

  it("stays dirty when the host refuses the write", async () => {
    const saver = new MindmapSaver({ hand: async () => Promise.reject(new Error("disk full")), pack: async () => "p" });
    await saver.save(doc(1), []);
    expect(saver.isDirty).toBe(true);
  });

  it("remembers its own last packs, starting afresh beyond 24", async () => {
    const saver = new MindmapSaver({ hand: () => {}, pack: async (d) => d.sheets[0].root.title });
    for (let i = 0; i < OWN_SAVES_LIMIT; i++) await saver.save(doc(i), []);
    expect([saver.isOwn("v0"), saver.isOwn("v23")]).toEqual([true, true]);
    await saver.save(doc(24), []);
    expect([saver.isOwn("v0"), saver.isOwn("v23"), saver.isOwn("v24")]).toEqual([false, false, true]);
  });
});
