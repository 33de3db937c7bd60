// The signatures by which the mirrors tell that what they would send has changed.
import { FNV32_OFFSET, fnv32, hashText32, hex8 } from "@/lib/hash";
import type { AgentHubData, ReferenceInputs } from "./inputs";

export function agentGraphSignature(mainRoot: string, enabled: boolean, hub: AgentHubData): string {
  const { activities, runs, tasks, goals, team } = hub;
  return hashText32(JSON.stringify({ mainRoot, enabled, activities, runs, tasks, goals, team }));
}

/** A note as the root's listing gives it. */
export interface ListedNote {
  relPath: string;
  modifiedMs: number;
}

/** One root's listings as the reference signature sees them (null while not loaded). */
export interface RootQueryState {
  root: string;
  /** The notes as listed: the back end reads their links from its index, which changes only with them. */
  notes: ReadonlyArray<ListedNote> | null | undefined;
  files: ReadonlyArray<{ relPath: string; modifiedMs: number; size: number; downloaded: boolean }> | null | undefined;
  ready: boolean;
  error: boolean;
}

// The signature is the hash of one long JSON text, most of it the note listings of every root.
// It is hashed piece by piece as written out, and the pieces are kept: each listing's text while
// the listing is the same object, and the whole snapshot's hash while its roots' listings are.
type Files = NonNullable<RootQueryState["files"]>;
type Notes = NonNullable<RootQueryState["notes"]>;
const filesText = new WeakMap<Files, string>();
const notesText = new WeakMap<Notes, string>();

function textOfNotes(notes: Notes): string {
  let text = notesText.get(notes);
  if (text === undefined) {
    text = JSON.stringify(notes.map((n) => [n.relPath, n.modifiedMs]));
    notesText.set(notes, text);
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

/** The last snapshot hashed: the state before it, its roots as they were, and the state after. */
let lastSnapshot: { from: number; roots: RootQueryState[]; to: number } | null = null;

const sameRoots = (a: readonly RootQueryState[], b: readonly RootQueryState[]) =>
  a.length === b.length && a.every((r, i) => r.root === b[i].root && r.notes === b[i].notes && r.files === b[i].files && r.ready === b[i].ready && r.error === b[i].error);

/** The hash state after the JSON text of the query snapshot, as JSON.stringify would write it, from state `h`. */
function hashSnapshot(h: number, roots: readonly RootQueryState[]): number {
  if (lastSnapshot && lastSnapshot.from === h && sameRoots(lastSnapshot.roots, roots)) return lastSnapshot.to;
  const from = h;
  h = fnv32(h, "[");
  roots.forEach((r, i) => {
    h = fnv32(h, `${i > 0 ? "," : ""}{"root":${JSON.stringify(r.root)},"notes":`);
    h = fnv32(h, r.notes ? textOfNotes(r.notes) : "null");
    h = fnv32(fnv32(h, `,"files":`), r.files ? textOfFiles(r.files) : "[]");
    h = fnv32(h, `,"ready":${r.ready},"error":${r.error}}`);
  });
  h = fnv32(h, "]");
  lastSnapshot = { from, roots: roots.map((r) => ({ ...r })), to: h };
  return h;
}

export type ReferenceSignatureInputs = Omit<ReferenceInputs, "roots" | "reminderScopeComplete"> & {
  enabled: boolean;
  roots: readonly RootQueryState[];
  reminderListNames: readonly string[];
};

export function referenceSignature(s: ReferenceSignatureInputs): string {
  // The snapshot's place is held by a marker; the text is hashed up to it, then the snapshot, then the rest.
  const MARK = "\u0000querySnapshot\u0000";
  const rest = JSON.stringify({
    version: 3,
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
  const mark = JSON.stringify(MARK);
  const at = rest.indexOf(mark);
  const h = hashSnapshot(fnv32(FNV32_OFFSET, rest, 0, at), s.roots);
  return hex8(fnv32(h, rest, at + mark.length) >>> 0);
}
