// Reading what the reference projection is built from at the moment it is sent: the listings of
// every root, each root's mind maps, and the reminders of the workspace's linked lists.
import { unpackXmind, type MindmapDocument } from "@/lib/mindmap";
import { getWorkspaceApi } from "@/lib/workspace";

import type { Reminder, ReferenceInputs, RootSnapshot } from "./inputs";
import type { Cancelled } from "./schedule";
import type { RootQueryState } from "./signature";

/** Everything but the roots and the reminders' scope: the records of the other subsystems. */
export type ReferenceRecords = Omit<ReferenceInputs, "roots" | "reminderScopeComplete">;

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

export type MindmapReader = (root: string, relPath: string) => Promise<MindmapDocument>;
/** The reminders of the named lists, each with its list's name; rejects when they can't be read. */
export type ReminderListReader = (names: readonly string[]) => Promise<Reminder[]>;

// Mind maps read once per modification time.
const readMaps = new Map<string, { modifiedMs: number; doc: MindmapDocument }>();

export const readMindmapFile: MindmapReader = async (root, relPath) =>
  (await unpackXmind((await getWorkspaceApi(root).readFileData(relPath)).base64)).doc;

async function mindmapsOf(root: string, files: NonNullable<RootQueryState["files"]>, read: MindmapReader, cancelled: Cancelled) {
  const maps = files.filter((f) => f.relPath.toLowerCase().endsWith(".xmind"));
  if (maps.some((f) => !f.downloaded)) throw new Error("mindmap reference snapshot is not materialized");
  const out: RootSnapshot["mindmaps"][number][] = [];
  for (const f of maps) {
    if (cancelled()) break;
    const key = `${root}\u0000${f.relPath}`;
    const known = readMaps.get(key);
    const doc = known && known.modifiedMs === f.modifiedMs ? known.doc : await read(root, f.relPath);
    readMaps.set(key, { modifiedMs: f.modifiedMs, doc });
    out.push({ relPath: f.relPath, doc });
  }
  return out;
}

export interface GatherSources {
  roots: readonly RootQueryState[];
  records: ReferenceRecords;
  reminderListNames: readonly string[];
  readMindmap?: MindmapReader;
  /** Absent while the workspace has no reminders to read. */
  readReminderLists?: ReminderListReader;
}

export async function gatherReferenceInputs(src: GatherSources, cancelled: Cancelled = () => false): Promise<ReferenceInputs> {
  const roots: RootSnapshot[] = [];
  for (const r of src.roots) {
    if (!r.index || !r.files) throw new Error("reference snapshot not ready");
    const files = r.files as RootSnapshot["files"];
    roots.push({ root: r.root, index: r.index, files, mindmaps: await mindmapsOf(r.root, files, src.readMindmap ?? readMindmapFile, cancelled) });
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
