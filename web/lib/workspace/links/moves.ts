// The moves a series of renames makes: each note or file renamed, and every note and file under a
// renamed folder, from where it stood before the first step to where it stands after the last.
import { normalizeRelPath } from "@/lib/paths";

import type { Move } from "../data/operations";

export interface PathStep {
  kind: "note" | "file" | "folder";
  from: string;
  to: string;
}

const trimSlashes = (p: string) => normalizeRelPath(p).replace(/\/+$/, "");

/**
 * The moves of `steps`, run in order, over the notes and files listed before them (`paths`). A
 * note or file step on a path not listed still moves that path.
 */
export function movesOfSteps(steps: readonly PathStep[], paths: Iterable<string>): Move[] {
  // where each path first stood → where it stands now
  const now = new Map<string, string>();
  for (const p of paths) now.set(p, p);
  for (const step of steps) {
    const from = trimSlashes(step.from);
    if (step.kind === "folder") {
      const to = trimSlashes(step.to);
      for (const [first, at] of now) {
        const p = normalizeRelPath(at);
        if (from !== "" && p.startsWith(`${from}/`)) now.set(first, to + p.slice(from.length));
      }
      continue;
    }
    let found = false;
    for (const [first, at] of now) {
      if (normalizeRelPath(at) === from) {
        now.set(first, step.to);
        found = true;
      }
    }
    if (!found) now.set(step.from, step.to);
  }
  const moves: Move[] = [];
  for (const [from, to] of now) if (normalizeRelPath(from) !== normalizeRelPath(to)) moves.push({ from, to });
  return moves;
}
