// The rows of the dangling-reference list as the front end holds them: rows without their three
// ids are dropped, absent fields filled.
import { isRecord, records, text } from "./clean";

export interface DanglingReference {
  id: string;
  sourceId: string;
  targetId: string;
  targetLocator: string;
  kind: string;
  location: string;
  policy: string;
  state: string;
  metadata: Record<string, unknown>;
  sourceKind: string;
  sourceLocator: string;
  sourceTitle: string;
  targetKind: string;
  targetTitle: string;
  targetState: string;
}

const or = (v: unknown, fallback: string) => (typeof v === "string" ? v : fallback);

export function cleanDanglingReferences(answer: unknown): DanglingReference[] {
  return records(answer)
    .filter((r) => typeof r.id === "string" && typeof r.sourceId === "string" && typeof r.targetId === "string")
    .map((r) => ({
      id: r.id as string,
      sourceId: r.sourceId as string,
      targetId: r.targetId as string,
      targetLocator: text(r.targetLocator),
      kind: text(r.kind),
      location: text(r.location),
      policy: or(r.policy, "review"),
      state: or(r.state, "ambiguous"),
      metadata: isRecord(r.metadata) ? r.metadata : {},
      sourceKind: or(r.sourceKind, "file"),
      sourceLocator: text(r.sourceLocator),
      sourceTitle: text(r.sourceTitle),
      targetKind: or(r.targetKind, "file"),
      targetTitle: text(r.targetTitle),
      targetState: or(r.targetState, "unknown"),
    }));
}
