// The workspace as the inbox analysis sees it: counts and titles of its notes, folders and files,
// its overview and team, the open to-dos and due reminders of its linked task lists, upcoming
// events, and excerpts of recent notes. A secret note never gives an excerpt; reminders, events
// and note texts are outside text and go into prompts as data.
import { calendarClient, type CalendarEvent } from "@/lib/calendar";
import { jsonStorage } from "@/lib/client";
import { linkedReminderLists, remindersClient, type Reminder } from "@/lib/reminders";
import { hashText32 } from "@/lib/hash";
import { hasSecretEnvelope, isSecretFrontMatter } from "@/lib/secret";
import {
  displayName,
  getWorkspaceApi,
  parseFrontMatter,
  readWorkspaceInfo,
  type NoteDigestEntry,
  type ScanEntry,
  type WorkspaceApi,
} from "@/lib/workspace";

import { backgroundAccess } from "../focus/consent";
import { isObject } from "../codec";
import { capabilitiesSummary, type Capabilities } from "../master";
import { readSkills } from "../skills";
import { readTeam, teamReady } from "../team";
import { parseFlowchart, readWorkflows, stepOutline } from "../workflows";

export interface SnapshotNote {
  relPath: string;
  title: string;
  modifiedMs: number;
}

export interface DocumentExcerpt {
  kind: "노트" | "마인드맵";
  title: string;
  relPath: string;
  root: string;
  text: string;
}

export interface SnapshotDocument {
  relPath: string;
  token: string;
}

export interface InboxSnapshot {
  root: string;
  /** The roots a note action may name (the main one first). */
  roots: string[];
  workspaceName: string;
  overview: string;
  noteCount: number;
  rootNoteCount: number;
  folderCount: number;
  emptyNoteCount: number;
  fileCount: number;
  hasTeam: boolean;
  /** Every note, newest first; null when the notes could not be listed. */
  notes: SnapshotNote[] | null;
  openTodos: string[];
  /** Incomplete reminders with a due time, earliest first. */
  dueReminders: Reminder[];
  upcomingEvents: CalendarEvent[];
  excerpts: DocumentExcerpt[];
  /**
   * The notes with the token of their body (without front matter: 32-bit FNV-1a of its UTF-16
   * code units, as the graph's work list keeps it) for the graph's freshness figures; secret notes left out.
   */
  documents: SnapshotDocument[];
  capabilities: Capabilities;
}

export const EXCERPT_NOTES = 10;
export const EXCERPT_CHARS = 700;
export const EVENT_DAYS = 7;

const titleOf = (e: ScanEntry, data: Record<string, unknown>) => (typeof data.title === "string" && data.title.trim() ? data.title.trim() : e.name);

/** The workspace's linked task lists, from its stored settings. */
function todoLists(root: string): string[] {
  const s = jsonStorage.get(`orvane:workspace-settings:${root}`);
  const settings = isObject(s) ? s : {};
  return linkedReminderLists({
    todoGroups: Array.isArray(settings.todoGroups) ? (settings.todoGroups as string[]) : undefined,
    todoListName: typeof settings.todoListName === "string" ? settings.todoListName : undefined,
    name: displayName(root),
  });
}

/** The reminder list a card's to-do goes to: the workspace's first linked task list. */
export const todoListOf = (root: string): string => todoLists(root)[0] ?? "";

/** The snapshot's parts from a scan of the notes (pure, for the analysis and its tests). */
export interface NotesPart {
  notes: SnapshotNote[];
  excerpts: DocumentExcerpt[];
  documents: SnapshotDocument[];
  emptyNoteCount: number;
  rootNoteCount: number;
}

export function notesPart(root: string, entries: readonly ScanEntry[]): NotesPart {
  const notes: SnapshotNote[] = [];
  const excerpts: DocumentExcerpt[] = [];
  const documents: SnapshotDocument[] = [];
  let empty = 0;
  let atRoot = 0;
  const sorted = [...entries].sort((a, b) => b.modifiedMs - a.modifiedMs);
  for (const e of sorted) {
    const { data, body } = parseFrontMatter(e.text);
    const title = titleOf(e, data);
    notes.push({ relPath: e.relPath, title, modifiedMs: e.modifiedMs });
    if (!e.relPath.includes("/")) atRoot++;
    if (body.trim() === "") empty++;
    if (isSecretFrontMatter(data) || hasSecretEnvelope(body)) continue;
    documents.push({ relPath: e.relPath, token: hashText32(body) });
    if (excerpts.length < EXCERPT_NOTES && body.trim()) excerpts.push(excerptOf(root, e.relPath, title, body));
  }
  return { notes, excerpts, documents, emptyNoteCount: empty, rootNoteCount: atRoot };
}

const excerptOf = (root: string, relPath: string, title: string, body: string): DocumentExcerpt => ({
  kind: "노트",
  title,
  relPath,
  root,
  text: body.replace(/\s+/g, " ").trim().slice(0, EXCERPT_CHARS),
});

/** A note's front matter and body, or null when it can't be read. */
export type NoteTextReader = (relPath: string) => Promise<{ data: Readonly<Record<string, unknown>>; body: string } | null>;

/**
 * The same parts from the back end's digest of the notes: no note's text crosses over but those
 * of the few notes excerpted and of the notes whose body may be sealed (their text tells).
 */
export async function digestPart(root: string, entries: readonly NoteDigestEntry[], readText: NoteTextReader): Promise<NotesPart> {
  const notes: SnapshotNote[] = [];
  const documents: SnapshotDocument[] = [];
  let empty = 0;
  let atRoot = 0;
  const sorted = [...entries].sort((a, b) => b.modifiedMs - a.modifiedMs);
  // a body that holds a secret note's fence is sealed only when its envelope reads as one
  const maybeSealed = sorted.filter((e) => e.envelope && !e.secret);
  const reads = await Promise.all(maybeSealed.map((e) => readText(e.relPath)));
  const sealed = new Set(
    maybeSealed.filter((_, k) => reads[k] === null || isSecretFrontMatter(reads[k]!.data) || hasSecretEnvelope(reads[k]!.body)).map((e) => e.relPath),
  );
  const candidates: NoteDigestEntry[] = [];
  for (const e of sorted) {
    notes.push({ relPath: e.relPath, title: e.title, modifiedMs: e.modifiedMs });
    if (!e.relPath.includes("/")) atRoot++;
    if (e.blank) empty++;
    if (e.secret || sealed.has(e.relPath)) continue;
    documents.push({ relPath: e.relPath, token: e.textHash });
    if (!e.blank) candidates.push(e);
  }
  // the newest non-blank notes, read a few at a time until ten give an excerpt
  const excerpts: DocumentExcerpt[] = [];
  for (let i = 0; i < candidates.length && excerpts.length < EXCERPT_NOTES; ) {
    const batch = candidates.slice(i, i + EXCERPT_NOTES - excerpts.length);
    i += batch.length;
    const texts = await Promise.all(batch.map((e) => readText(e.relPath)));
    batch.forEach((e, k) => {
      const read = texts[k];
      if (read === null) return;
      const { data, body } = read;
      // read now: the note may have changed since the digest
      if (isSecretFrontMatter(data) || hasSecretEnvelope(body) || !body.trim()) return;
      if (excerpts.length < EXCERPT_NOTES) excerpts.push(excerptOf(root, e.relPath, e.title, body));
    });
  }
  return { notes, excerpts, documents, emptyNoteCount: empty, rootNoteCount: atRoot };
}

/** A note as the workspace reads it: the front matter's other fields and the body. */
const noteTextOf =
  (api: WorkspaceApi): NoteTextReader =>
  async (relPath) => {
    try {
      const doc = await api.readNote(relPath);
      return { data: doc.meta.extra ?? {}, body: doc.markdownBody };
    } catch {
      return null;
    }
  };

const settle = async <T>(p: Promise<T>, fallback: T): Promise<T> => {
  try {
    return await p;
  } catch {
    return fallback;
  }
};

/** Gathers the snapshot of `root`; each part that cannot be read is empty. */
export async function gatherSnapshot(root: string, now: number = Date.now()): Promise<InboxSnapshot> {
  const api = getWorkspaceApi(root);
  const lists = new Set(todoLists(root));
  // the analyses run by themselves: they read the personal data the user already allowed and
  // never raise the consent question
  const access = await backgroundAccess();
  // the back end's digest where it keeps one (no note's text crosses over for it), else a scan
  const notesRead = settle<NotesPart | null>(
    api.noteDigest ? api.noteDigest().then((d) => digestPart(root, d, noteTextOf(api))) : api.scan().then((scan) => notesPart(root, scan)),
    null,
  );
  const [read, folders, files, incomplete, events] = await Promise.all([
    notesRead,
    settle(api.listFolders(), [] as string[]),
    settle(api.listFiles(), []),
    access.reminders ? settle(remindersClient.fetchIncomplete(), [] as Reminder[]) : ([] as Reminder[]),
    access.calendar ? settle(calendarClient.upcoming(EVENT_DAYS), [] as CalendarEvent[]) : ([] as CalendarEvent[]),
  ]);
  const part: NotesPart = read ?? { notes: [], excerpts: [], documents: [], emptyNoteCount: 0, rootNoteCount: 0 };
  const mine = incomplete.filter((r) => !r.completed && lists.has((r.listName ?? "").trim()));
  const due = mine.filter((r) => r.dueIso && Number.isFinite(Date.parse(r.dueIso))).sort((a, b) => Date.parse(a.dueIso!) - Date.parse(b.dueIso!));
  const team = readTeam(root);
  const workflows = readWorkflows(root);
  return {
    root,
    roots: [root],
    workspaceName: readWorkspaceInfo(root).displayName?.trim() || displayName(root),
    overview: readWorkspaceInfo(root).overview?.trim() ?? "",
    noteCount: part.notes.length,
    rootNoteCount: part.rootNoteCount,
    folderCount: folders.length,
    emptyNoteCount: part.emptyNoteCount,
    fileCount: files.length,
    hasTeam: teamReady(team),
    notes: read ? part.notes : null,
    openTodos: mine.map((r) => r.title.trim()).filter(Boolean),
    dueReminders: due,
    upcomingEvents: events.filter((e) => Date.parse(e.endIso) >= now || !Number.isFinite(Date.parse(e.endIso))),
    excerpts: part.excerpts,
    documents: part.documents,
    capabilities: capabilitiesSummary({
      team,
      skills: readSkills(root),
      workflows: workflows.map((w) => ({
        id: w.id,
        name: w.name,
        description: w.description,
        nodeCount: parseFlowchart(w.diagram).nodes.length,
        outline: stepOutline(w),
        hasExecutors: !!w.executors && Object.keys(w.executors).length > 0,
      })),
    }),
  };
}
