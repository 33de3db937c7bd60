import { QueryClient } from "@tanstack/react-query";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { workspaceKeys } from "../data";
import { onNoteSaved, whenVisibleFor } from "./recents";

/** A document whose visibility the test sets. */
function page() {
  const doc = new EventTarget() as EventTarget & { visibilityState: DocumentVisibilityState };
  doc.visibilityState = "visible";
  return {
    doc: doc as unknown as Document,
    set(state: DocumentVisibilityState) {
      doc.visibilityState = state;
      doc.dispatchEvent(new Event("visibilitychange"));
    },
  };
}

describe("the time a note has been in view", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  // each step: let ms pass, how often it has fired by then, and the visibility set afterwards
  it.each([
    [
      "fires after 10 s in view, once",
      "visible",
      [
        [9_999, 0],
        [1, 1, "hidden"],
        [0, 1, "visible"],
        [60_000, 1],
      ],
    ],
    [
      "does not count the time the window was hidden",
      "visible",
      [
        [4_000, 0, "hidden"],
        [60_000, 0, "visible"],
        [5_999, 0],
        [1, 1],
      ],
    ],
    [
      "starts only once a hidden window shows",
      "hidden",
      [
        [30_000, 0, "visible"],
        [9_999, 0],
        [1, 1],
      ],
    ],
  ] as const)("%s", (_case, start, steps) => {
    const p = page();
    p.set(start);
    const fire = vi.fn();
    whenVisibleFor(10_000, fire, p.doc);
    for (const [ms, fired, state] of steps as ReadonlyArray<readonly [number, number, DocumentVisibilityState?]>) {
      vi.advanceTimersByTime(ms);
      expect(fire).toHaveBeenCalledTimes(fired);
      if (state) p.set(state);
    }
  });

  it("cancelled, it never fires", () => {
    const p = page();
    const fire = vi.fn();
    const cancel = whenVisibleFor(10_000, fire, p.doc);
    vi.advanceTimersByTime(5_000);
    cancel();
    p.set("hidden");
    p.set("visible");
    vi.advanceTimersByTime(60_000);
    expect(fire).not.toHaveBeenCalled();
  });
});

describe("hearing a note's saves", () => {
  it("counts what is put into the cache by a save, not loads, nor other notes", async () => {
    const qc = new QueryClient();
    const saved = vi.fn();
    const key = workspaceKeys.note("/w", "A.md");
    onNoteSaved(qc, "/w", "A.md", saved);
    await qc.fetchQuery({ queryKey: key, queryFn: async () => ({ body: "loaded" }) });
    qc.setQueryData(workspaceKeys.note("/w", "B.md"), { body: "other" });
    qc.setQueryData(workspaceKeys.note("/elsewhere", "A.md"), { body: "other root" });
    expect(saved).not.toHaveBeenCalled();
    qc.setQueryData(key, { body: "saved" }, { updatedAt: qc.getQueryState(key)?.dataUpdatedAt });
    qc.setQueryData(key, { body: "saved again" });
    expect(saved).toHaveBeenCalledTimes(2);
  });
});
