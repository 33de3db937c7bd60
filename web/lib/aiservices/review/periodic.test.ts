import { describe, expect, it } from "vitest";

import { periodicCandidate } from "./runs";

const NOW = 1_000_000;
const note = (relPath: string, ago: number) => ({ relPath, modifiedMs: NOW - ago });

describe("the periodic review's note", () => {
  it.each([
    ["the newest settled note", [note("a.md", 200_000), note("b.md", 130_000)], {}, "b.md"],
    ["none while the newest is still being written", [note("a.md", 200_000), note("b.md", 60_000)], {}, null],
    ["none when it was reviewed after its last change", [note("b.md", 130_000)], { "b.md": NOW - 100_000 }, null],
    ["again once it changed after the review", [note("b.md", 130_000)], { "b.md": NOW - 500_000 }, "b.md"],
    ["never the review's own notes", [note("x/AI 리뷰.md", 130_000), note("AI Advisor.md", 130_000), note("Change Advisor.md", 130_000), note("c.md", 900_000)], {}, "c.md"],
  ])("%s", (_n, notes, log, expected) => expect(periodicCandidate(notes, log, NOW)?.relPath ?? null).toBe(expected));
});
