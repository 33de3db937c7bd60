import { afterEach, describe, expect, it, vi } from "vitest";

import { terminalClient } from "./client";
import { closeTerminalTab } from "./open";
import { tabMarks, terminalLayouts } from "./split";

const ref = { root: "/w", relPath: "terminal://local/r" };

afterEach(() => {
  tabMarks.clear(ref.relPath);
  vi.restoreAllMocks();
});

describe("closing a terminal tab", () => {
  it.each([
    ["on screen: marked for its view to end", true, undefined, "closing", []],
    ["not shown: ends its panes now", false, undefined, undefined, ["r", "x"]],
    ["moved to the small window: left alone", false, "moved" as const, "moved", []],
  ])("%s", (_, shown, mark, after, ended) => {
    const close = vi.spyOn(terminalClient, "close").mockResolvedValue(undefined);
    terminalLayouts.set(ref.relPath, {
      tree: {
        type: "split",
        id: "s",
        orient: "row",
        ratio: 0.5,
        a: { type: "leaf", id: "r", path: ref.relPath },
        b: { type: "leaf", id: "x", path: "terminal://local/x" },
      },
      focusedId: "r",
    });
    if (mark) tabMarks.set(ref.relPath, mark);
    closeTerminalTab(ref, shown);
    expect(tabMarks.get(ref.relPath)).toBe(after);
    expect(close.mock.calls.map((c) => c[0])).toEqual(ended);
    terminalLayouts.delete(ref.relPath);
  });
});
