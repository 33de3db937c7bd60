// Reading what the records' part of the reference projection is built from at the moment it is
// sent: the file listings of every root, what each reference source reads of each root (the mind
// maps), and the reminders of the workspace's linked lists. The notes are the back end's.
import { referenceSources } from "@/lib/workspace";

import type { Reminder } from "./inputs";
import type { RecordsInputs, RecordsRoot } from "./recordsPart";
import type { Cancelled } from "./schedule";
import type { RootQueryState } from "./signature";

/** Everything but the roots and the reminders' scope: the records of the other subsystems. */
export type ReferenceRecords = Omit<RecordsInputs, "roots" | "reminderScopeComplete">;

export const EMPTY_RECORDS: Omit<ReferenceRecords, "mainRoot"> = {
  team: [],
  goals: [],
  tasks: [],
  activities: [],
  runs: [],
  reminders: [],
  events: [],
  contacts: [],
  contactScopeComplete: false,
  schedules: [],
  workflows: [],
  aiRuns: [],
  comments: [],
  suggestions: [],
  memories: [],
  aiProfiles: [],
};

/** The reminders of the named lists, each with its list's name; rejects when they can't be read. */
export type ReminderListReader = (names: readonly string[]) => Promise<Reminder[]>;

export interface GatherSources {
  roots: readonly RootQueryState[];
  records: ReferenceRecords;
  reminderListNames: readonly string[];
  /** Absent while the workspace has no reminders to read. */
  readReminderLists?: ReminderListReader;
}

/** The inputs of the records' part; the notes of each root are the back end's. */
export async function gatherReferenceInputs(src: GatherSources, cancelled: Cancelled = () => false): Promise<RecordsInputs> {
  const roots: RecordsRoot[] = [];
  const readers = referenceSources.list().filter((s) => s.readRoot);
  for (const r of src.roots) {
    if (!r.notes || !r.files) throw new Error("reference snapshot not ready");
    const files = r.files as RecordsRoot["files"];
    const read: Record<string, unknown> = {};
    for (const s of readers) read[s.id] = await s.readRoot!(r.root, files, cancelled);
    roots.push({ ...read, root: r.root, files });
  }
  const names = [...new Set(src.reminderListNames.map((n) => n.trim()).filter((n) => n !== ""))];
  let reminders = src.records.reminders;
  let reminderScopeComplete = false;
  if (names.length > 0 && src.readReminderLists) {
    try {
      reminders = await src.readReminderLists(names);
      reminderScopeComplete = true;
    } catch {
      // the incomplete reminders stand in, and nothing among reminders counts as missing
    }
  }
  return { ...src.records, reminders, reminderScopeComplete, roots };
}
