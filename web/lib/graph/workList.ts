// What the ontology's runs analyze: the run input the window gathers from its index, file list
// and personal data, the change tokens that let a run skip what it analyzed already, and the two
// runs' work lists.
import { hashText32 } from "@/lib/hash";
import type { AiCallSettings } from "@/lib/settings";
import type { FileEntry, LinkIndex } from "@/lib/workspace";

import type { OntologySource } from "./sources";

export interface DocRef {
  relPath: string;
  title: string;
  token: string;
}

export interface ReminderItem {
  id: string;
  title: string;
  notes?: string;
  dueIso?: string;
}

export interface EventItem {
  id: string;
  title: string;
  startIso?: string;
  location?: string;
}

export interface ContactItem {
  id: string;
  name: string;
  org?: string;
  jobTitle?: string;
  emails?: string[];
}

export interface RunInput {
  root: string;
  notes: DocRef[];
  files: DocRef[];
  mindmaps: DocRef[];
  reminders?: ReminderItem[];
  events?: EventItem[];
  contacts?: ContactItem[];
  settings: AiCallSettings;
}

/** The text token: 32-bit FNV-1a over the UTF-16 code units, 8 hexadecimal digits. */
export const textToken = (text: string) => hashText32(text);
/** The file token: modification time in whole milliseconds, ":", size in bytes. */
export const fileToken = (modifiedMs: number, size: number) => `${Math.floor(modifiedMs)}:${size}`;

export const ANALYZED_FILE_KINDS: ReadonlySet<string> = new Set(["pdf", "docx", "pptx", "xlsx", "hwp", "hwpx", "csv", "text", "html", "code"]);
/** The most reminders, events and contacts a run takes of each. */
export const MAX_PERSONAL_ITEMS = 200;

/** Whether `relPath` lies in one of the folders (the folder itself, or under it). */
export function isExcluded(relPath: string, folders: readonly string[]): boolean {
  return folders.some((f) => f !== "" && (relPath === f || relPath.startsWith(`${f}/`)));
}

const mindmapTitle = (name: string) => name.replace(/\.xmind$/i, "") || name;

/**
 * The run input of a workspace: its indexed notes and the present files of the analyzed kinds
 * (newest first) outside the excluded folders, every mind map, and the first 200 open reminders,
 * titled events and named contacts.
 */
export function collectRunInput(source: {
  root: string;
  index: LinkIndex | null | undefined;
  files: readonly FileEntry[] | null | undefined;
  excludeFolders?: readonly string[];
  excludeCode?: boolean;
  settings: AiCallSettings;
  reminders?: readonly (ReminderItem & { completed?: boolean })[];
  events?: readonly EventItem[];
  contacts?: readonly (Omit<ContactItem, "name"> & { displayName?: string; org?: string })[];
}): RunInput {
  const excluded = source.excludeFolders ?? [];
  const notes = Object.values(source.index?.notes ?? {})
    .filter((n) => !isExcluded(n.relPath, excluded))
    .map((n) => ({ relPath: n.relPath, title: n.title, token: n.textHash }));
  const all = [...(source.files ?? [])].sort((a, b) => b.modifiedMs - a.modifiedMs);
  const files = all
    .filter((f) => f.downloaded && ANALYZED_FILE_KINDS.has(f.kind) && !(source.excludeCode && f.kind === "code") && !isExcluded(f.relPath, excluded))
    .map((f) => ({ relPath: f.relPath, title: f.name, token: fileToken(f.modifiedMs, f.size) }));
  const mindmaps = all.filter((f) => f.kind === "mindmap").map((f) => ({ relPath: f.relPath, title: mindmapTitle(f.name), token: fileToken(f.modifiedMs, f.size) }));
  const blank = (s: string | undefined) => (s ?? "").trim() === "";
  const reminders = (source.reminders ?? [])
    .filter((r) => !r.completed && !blank(r.title))
    .slice(0, MAX_PERSONAL_ITEMS)
    .map(({ completed: _done, ...r }) => r);
  const events = (source.events ?? []).filter((e) => !blank(e.title)).slice(0, MAX_PERSONAL_ITEMS);
  const contacts = (source.contacts ?? [])
    .filter((c) => !blank(c.displayName) || !blank(c.org))
    .slice(0, MAX_PERSONAL_ITEMS)
    .map((c) => ({
      id: c.id,
      name: !blank(c.displayName) ? c.displayName! : !blank(c.org) ? c.org! : c.id,
      ...(c.org ? { org: c.org } : {}),
      ...(c.jobTitle ? { jobTitle: c.jobTitle } : {}),
      emails: (c.emails ?? []).filter((e) => e !== ""),
    }));
  return { root: source.root, notes, files, mindmaps, reminders, events, contacts, settings: source.settings };
}

const lines = (parts: (string | undefined | false)[]) => parts.filter((p): p is string => typeof p === "string" && p.trim() !== "").join("\n");

export const reminderText = (r: ReminderItem) => lines([r.title, r.notes, r.dueIso && `기한: ${r.dueIso}`]);
export const eventText = (e: EventItem) => lines([e.title, e.startIso && `일시: ${e.startIso}`, e.location && `장소: ${e.location}`]);
export const contactText = (c: ContactItem) => lines([c.name, c.org, c.jobTitle, (c.emails ?? []).join(" ")]);

export type OntologyWorkItem = { source: OntologySource; label: string; token: string } & (
  | { text: string }
  | { readRelPath: string }
  | { readFileRelPath: string }
);

/** The ontology run's items: notes, files, reminders, events, contacts, mind maps. */
export function ontologyWorkList(input: RunInput): OntologyWorkItem[] {
  const doc = (kind: "note" | "file" | "mindmap", d: DocRef) => {
    const label = d.title || d.relPath;
    return { source: { kind, ref: d.relPath, title: label }, label, token: d.token };
  };
  const personal = (kind: "reminder" | "event" | "contact", id: string, title: string, text: string) => ({
    source: { kind, ref: id, title },
    label: title,
    token: textToken(text),
    text,
  });
  return [
    ...input.notes.map((n) => ({ ...doc("note", n), readRelPath: n.relPath })),
    ...input.files.map((f) => ({ ...doc("file", f), readFileRelPath: f.relPath })),
    ...(input.reminders ?? []).map((r) => personal("reminder", r.id, r.title, reminderText(r))),
    ...(input.events ?? []).map((e) => personal("event", e.id, e.title, eventText(e))),
    ...(input.contacts ?? []).map((c) => personal("contact", c.id, c.name, contactText(c))),
    ...input.mindmaps.map((m) => ({ ...doc("mindmap", m), readFileRelPath: m.relPath })),
  ];
}

export interface SchemaWorkItem {
  relPath: string;
  title: string;
  token: string;
  isFile: boolean;
  text?: string;
}

/** The schema run's items: notes, files, mind maps, reminders, events, contacts. */
export function schemaWorkList(input: RunInput): SchemaWorkItem[] {
  const personal = (id: string, title: string, text: string) => ({ relPath: id, title, token: textToken(text), isFile: false, text });
  return [
    ...input.notes.map((n) => ({ ...n, isFile: false })),
    ...input.files.map((f) => ({ ...f, isFile: true })),
    ...input.mindmaps.map((m) => ({ ...m, isFile: true })),
    ...(input.reminders ?? []).map((r) => personal(r.id, r.title, reminderText(r))),
    ...(input.events ?? []).map((e) => personal(e.id, e.title, eventText(e))),
    ...(input.contacts ?? []).map((c) => personal(c.id, c.name, contactText(c))),
  ];
}
