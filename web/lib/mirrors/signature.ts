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

// A root's part of the signature text is kept per index and file list: they are rebuilt only
// when a note or file changes, and writing out (and hashing the texts of) 20,000 notes on every
// render would cost the page's thread.
type Files = NonNullable<RootQueryState["files"]>;
const indexText = new WeakMap<LinkIndex, string>();
const filesText = new WeakMap<Files, string>();

function textOfIndex(index: LinkIndex): string {
  let text = indexText.get(index);
  if (text === undefined) {
    text = JSON.stringify(Object.values(index.notes).map((n) => [n.relPath, n.title, hashText32(n.text), n.outgoing]));
    indexText.set(index, text);
  }
  return text;
}

function textOfFiles(files: Files): string {
  let text = filesText.get(files);
  if (text === undefined) {
    text = JSON.stringify(files.map((f) => [f.relPath, f.modifiedMs, f.size, f.downloaded]));
    filesText.set(files, text);
  }
  return text;
}

/** The JSON text of the query snapshot, as JSON.stringify would write it. */
function querySnapshotText(roots: readonly RootQueryState[]): string {
  const parts = roots.map(
    (r) =>
      `{"root":${JSON.stringify(r.root)},"index":${r.index ? textOfIndex(r.index) : "null"},"files":${r.files ? textOfFiles(r.files) : "[]"},"ready":${r.ready},"error":${r.error}}`,
  );
  return `[${parts.join(",")}]`;
}

export type ReferenceSignatureInputs = Omit<ReferenceInputs, "roots" | "reminderScopeComplete"> & {
  enabled: boolean;
  roots: readonly RootQueryState[];
  reminderListNames: readonly string[];
};

export function referenceSignature(s: ReferenceSignatureInputs): string {
  // The snapshot's place is held by a marker and its kept text put in; the rest is written out.
  const MARK = "\u0000querySnapshot\u0000";
  const rest = JSON.stringify({
    version: 2,
    mainRoot: s.mainRoot,
    enabled: s.enabled,
    querySnapshot: MARK,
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
  });
  return hashText32(rest.replace(JSON.stringify(MARK), () => querySnapshotText(s.roots)));
}
