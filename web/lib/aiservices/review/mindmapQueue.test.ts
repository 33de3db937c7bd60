import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { createMindmapQueue, MINDMAP_REVIEW_DELAY_MS } from "./mindmapQueue";

describe("the mind-map review queue", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("gives one review for two writes of one sheet within the delay, one per sheet otherwise", async () => {
    const reviewed: string[] = [];
    const q = createMindmapQueue(async (e) => void reviewed.push(`${e.relPath}#${e.sheetId}`));
    q.push({ root: "/w/", relPath: "m.xmind", sheetId: "s1" });
    await vi.advanceTimersByTimeAsync(MINDMAP_REVIEW_DELAY_MS - 100);
    q.push({ root: "/w", relPath: "m.xmind", sheetId: "s1" });
    q.push({ root: "/w", relPath: "m.xmind", sheetId: "s2" });
    await vi.advanceTimersByTimeAsync(MINDMAP_REVIEW_DELAY_MS - 1);
    expect(reviewed).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(reviewed).toEqual(["m.xmind#s1", "m.xmind#s2"]);
  });

  it("drops what is queued when cleared", async () => {
    const review = vi.fn(async () => undefined);
    const q = createMindmapQueue(review);
    q.push({ root: "/w", relPath: "m.xmind" });
    q.clear();
    await vi.advanceTimersByTimeAsync(MINDMAP_REVIEW_DELAY_MS * 2);
    expect(review).not.toHaveBeenCalled();
  });
});
