// The signatures by which the mirrors tell that what they would send has changed.
import type { LinkIndex } from "@/lib/workspace";

import { hashText32 } from "./hash";
import type { AgentHubData, ReferenceInputs } from "./inputs";

export function agentGraphSignature(mainRoot: string, enabled: boolean, hub: AgentHubData): string {
  const { activities, runs, tasks, goals, team } = hub;
  return hashText32(JSON.stringify({ mainRoot, enabled, activities, runs, tasks, goals, team }));
}

/** One root's listings as the reference signature sees them (null while not loaded). */
export interface RootQueryState {
  root: string;
  index: LinkIndex | null | undefined;
  files: ReadonlyArray<{ relPath: string; modifiedMs: number; size: number; downloaded: boolean }> | null | undefined;
  ready: boolean;
  error: boolean;
}

// The rows of a note index are kept per index object: the index is rebuilt only when a note
// changes, and hashing every note's text again on every render would cost the page's thread.
const indexRows = new WeakMap<LinkIndex, unknown[]>();

function rowsOf(index: LinkIndex): unknown[] {
  let rows = indexRows.get(index);
  if (!rows) {
    rows = Object.values(index.notes).map((n) => [n.relPath, n.title, hashText32(n.text), n.outgoing]);
    indexRows.set(index, rows);
  }
  return rows;
}

export type ReferenceSignatureInputs = Omit<ReferenceInputs, "roots" | "reminderScopeComplete"> & {
  enabled: boolean;
  roots: readonly RootQueryState[];
  reminderListNames: readonly string[];
};

export function referenceSignature(s: ReferenceSignatureInputs): string {
  const querySnapshot = s.roots.map((r) => ({
    root: r.root,
    index: r.index ? rowsOf(r.index) : null,
    files: (r.files ?? []).map((f) => [f.relPath, f.modifiedMs, f.size, f.downloaded]),
    ready: r.ready,
    error: r.error,
  }));
  return hashText32(
    JSON.stringify({
      version: 2,
      mainRoot: s.mainRoot,
      enabled: s.enabled,
      querySnapshot,
      reminderListNames: s.reminderListNames,
      reminders: s.reminders,
      events: s.events,
      contacts: s.contacts.map((c) => [c.id, c.displayName]),
      contactScopeComplete: s.contactScopeComplete,
      schedules: s.schedules,
      workflows: s.workflows,
      goals: s.goals,
      runs: s.runs,
      tasks: s.tasks,
      activities: s.activities,
      aiRuns: s.aiRuns,
      comments: s.comments,
      suggestions: s.suggestions,
      memories: s.memories,
      team: s.team,
      aiProfiles: s.aiProfiles.map((p) => [p.id, p.name, p.provider ?? "", p.model ?? ""]),
    }),
  );
}
