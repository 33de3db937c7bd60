// The ".xmind" file: a zip of content.json (the sheets), metadata.json and manifest.json, plus any
// other entries (pictures, thumbnails) that a file made elsewhere holds and that go back unchanged.
// Written byte for byte the same for the same document: fixed dates, DEFLATE level 6, Unix
// platform, a fixed entry order.
import {
  BORDER_STYLES,
  type BorderStyle,
  CHILDREN_EXTRA,
  type Extra,
  type FloatingNote,
  type MindmapDocument,
  newId,
  NOTES_EXTRA,
  type Relationship,
  ROOT_CLASS_KEY,
  type Sheet,
  STRUCTURE_CLASSES,
  structureOfClass,
  TEXT_STYLES,
  type TextStyle,
  type Topic,
  type TopicComment,
  type TopicRef,
} from "./model";
import { loadJSZip, openArchive, readEntry, readEntryText } from "@/lib/zip";

export interface ZipExtra {
  name: string;
  bytes: Uint8Array;
}

export interface Unpacked {
  doc: MindmapDocument;
  extras: ZipExtra[];
}

/** A file that cannot be read as a mind map; nothing should be written over it. */
export class MindmapReadError extends Error {}

/** The most bytes content.json may inflate to. */
export const CONTENT_LIMIT = 64 * 1024 * 1024;
/** The most bytes the other entries may inflate to, each and together, and how many there may be. */
export const EXTRA_LIMIT = 100 * 1024 * 1024;
export const EXTRAS_TOTAL_LIMIT = 200 * 1024 * 1024;
export const MAX_ENTRIES = 10_000;

export const CONTENT = "content.json";
export const METADATA = "metadata.json";
export const MANIFEST = "manifest.json";
const OWN_ENTRIES = new Set([CONTENT, METADATA, MANIFEST]);
/** Every entry's date. */
export const ENTRY_DATE = new Date(Date.UTC(2020, 0, 1, 0, 0, 0));

// ---- reading ----

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
const isText = (v: unknown): v is string => typeof v === "string";
const nonEmpty = (v: unknown): v is string => typeof v === "string" && v !== "";
const finite = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);

function restOf(obj: Record<string, unknown>, known: ReadonlySet<string>): Extra {
  const out: Extra = {};
  for (const [k, v] of Object.entries(obj)) if (!known.has(k)) out[k] = v;
  return out;
}

function readRef(v: unknown): TopicRef | null {
  if (!isObject(v)) return null;
  const opt = (key: string) => (isText(v[key]) ? { [key]: v[key] as string } : {});
  switch (v.kind) {
    case "note":
    case "file":
    case "mindmap":
      return isText(v.root) && isText(v.relPath) ? { kind: v.kind, root: v.root, relPath: v.relPath, ...opt("name") } : null;
    case "reminder":
      return isText(v.id) ? { kind: "reminder", id: v.id, ...opt("listName"), ...opt("title") } : null;
    case "calendar":
      return isText(v.id) ? { kind: "calendar", id: v.id, ...opt("calendarName"), ...opt("title"), ...opt("startIso") } : null;
    case "contact":
      return isText(v.id) ? { kind: "contact", id: v.id, ...opt("title") } : null;
    default:
      return null;
  }
}

function readComment(v: unknown): TopicComment | null {
  if (!isObject(v) || !isText(v.text) || !nonEmpty(v.createdAt)) return null;
  return {
    id: nonEmpty(v.id) ? v.id : newId(),
    text: v.text,
    createdAt: v.createdAt,
    ...(isText(v.updatedAt) ? { updatedAt: v.updatedAt } : {}),
    ...(isText(v.author) ? { author: v.author } : {}),
  };
}

const TOPIC_KEYS = new Set([
  "id",
  "class",
  "title",
  "children",
  "branch",
  "notes",
  "markers",
  "labels",
  "href",
  "structureClass",
  "orvane:createdAt",
  "orvane:updatedAt",
  "orvane:icon",
  "orvane:fill",
  "orvane:color",
  "orvane:borderStyle",
  "orvane:borderColor",
  "orvane:borderWidth",
  "orvane:textStyle",
  "orvane:due",
  "orvane:comments",
  "orvane:refs",
]);

/** A topic object of content.json as a topic (anything else as an empty topic). */
export function readTopic(v: unknown, depth = 0): Topic {
  if (!isObject(v) || depth > 10_000) return { id: newId(), title: "", children: [] };
  const topic: Topic = { id: nonEmpty(v.id) ? v.id : newId(), title: isText(v.title) ? v.title : "", children: [] };
  const extra = restOf(v, TOPIC_KEYS);
  if (isObject(v.children)) {
    const { attached, ...rest } = v.children;
    if (Array.isArray(attached)) topic.children = attached.map((c) => readTopic(c, depth + 1));
    if (Object.keys(rest).length > 0) extra[CHILDREN_EXTRA] = rest;
  }
  if (isObject(v.notes)) {
    const { plain, ...rest } = v.notes;
    if (isObject(plain) && isText(plain.content)) topic.note = plain.content;
    if (Object.keys(rest).length > 0) extra[NOTES_EXTRA] = rest;
  }
  if (v.branch === "folded") topic.collapsed = true;
  if (Array.isArray(v.markers))
    topic.markers = v.markers.filter((m) => isObject(m) && isText(m.markerId)).map((m) => (m as { markerId: string }).markerId);
  if (Array.isArray(v.labels)) topic.labels = v.labels.filter(isText);
  if (isText(v.href)) topic.href = v.href;
  if (Array.isArray(v["orvane:refs"])) topic.refs = v["orvane:refs"].map(readRef).filter((r): r is TopicRef => r !== null);
  if (Array.isArray(v["orvane:comments"])) topic.comments = v["orvane:comments"].map(readComment).filter((c): c is TopicComment => c !== null);
  if (nonEmpty(v["orvane:createdAt"])) topic.createdAt = v["orvane:createdAt"];
  if (nonEmpty(v["orvane:updatedAt"])) topic.updatedAt = v["orvane:updatedAt"];
  if (nonEmpty(v["orvane:due"])) topic.dueDate = v["orvane:due"];
  if (isText(v["orvane:icon"])) topic.icon = v["orvane:icon"];
  if (isText(v["orvane:fill"])) topic.fill = v["orvane:fill"];
  if (isText(v["orvane:color"])) topic.textColor = v["orvane:color"];
  if (isText(v["orvane:borderColor"])) topic.borderColor = v["orvane:borderColor"];
  if (BORDER_STYLES.includes(v["orvane:borderStyle"] as BorderStyle)) topic.borderStyle = v["orvane:borderStyle"] as BorderStyle;
  if (finite(v["orvane:borderWidth"])) topic.borderWidth = v["orvane:borderWidth"];
  if (Array.isArray(v["orvane:textStyle"]))
    topic.textStyle = v["orvane:textStyle"].filter((s): s is TextStyle => TEXT_STYLES.includes(s as TextStyle));
  if (Object.keys(extra).length > 0) topic.extra = extra;
  return topic;
}

function readRelationship(v: unknown): Relationship | null {
  if (!isObject(v) || !nonEmpty(v.end1Id) || !nonEmpty(v.end2Id)) return null;
  return { id: nonEmpty(v.id) ? v.id : newId(), fromId: v.end1Id, toId: v.end2Id, ...(isText(v.title) ? { title: v.title } : {}) };
}

function readFloatingNote(v: unknown): FloatingNote | null {
  if (!isObject(v) || !finite(v.x) || !finite(v.y)) return null;
  return {
    id: nonEmpty(v.id) ? v.id : newId(),
    text: isText(v.text) ? v.text : "",
    x: v.x,
    y: v.y,
    ...(finite(v.w) ? { w: v.w } : {}),
    ...(isText(v.color) ? { color: v.color } : {}),
    ...(nonEmpty(v.attachedTo) ? { attachedTo: v.attachedTo } : {}),
  };
}

const SHEET_KEYS = new Set(["id", "class", "title", "rootTopic", "relationships", "orvane:notes"]);

/** A sheet object of content.json as a sheet; null when it or its root topic is not an object. */
export function readSheet(v: unknown): Sheet | null {
  if (!isObject(v) || !isObject(v.rootTopic)) return null;
  const extra = restOf(v, SHEET_KEYS);
  const cls = v.rootTopic.structureClass;
  if (isText(cls)) extra[ROOT_CLASS_KEY] = cls;
  const sheet: Sheet = {
    id: nonEmpty(v.id) ? v.id : newId(),
    title: isText(v.title) ? v.title : "Sheet",
    structure: structureOfClass(cls),
    root: readTopic(v.rootTopic),
    relationships: Array.isArray(v.relationships) ? v.relationships.map(readRelationship).filter((r): r is Relationship => r !== null) : [],
    extra,
  };
  if (Array.isArray(v["orvane:notes"])) {
    const notes = v["orvane:notes"].map(readFloatingNote).filter((n): n is FloatingNote => n !== null);
    if (notes.length > 0) sheet.notes = notes;
  }
  return sheet;
}

/**
 * The sheets of content.json's text: an array of sheet objects or one sheet object. Throws
 * `MindmapReadError` for text that is not JSON or holds no sheet that can be read.
 */
export function readContent(text: string): Sheet[] {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch (e) {
    throw new MindmapReadError(`content.json is not JSON: ${e instanceof Error ? e.message : String(e)}`);
  }
  const list = Array.isArray(parsed) ? parsed : [parsed];
  const sheets = list.map(readSheet).filter((s): s is Sheet => s !== null);
  if (sheets.length === 0) throw new MindmapReadError("content.json holds no sheet");
  return sheets;
}

/** The seed document: one sheet "Sheet 1" whose root (`centralTitle`) has "Topic 1" and "Topic 2". */
export function seedDocument(centralTitle = "Central Topic", now = new Date().toISOString()): MindmapDocument {
  const topic = (title: string, children: Topic[] = []): Topic => ({ id: newId(), title, children, createdAt: now });
  const sheet: Sheet = {
    id: newId(),
    title: "Sheet 1",
    structure: "logic-right",
    root: topic(centralTitle, [topic("Topic 1"), topic("Topic 2")]),
    relationships: [],
    extra: {},
  };
  return { sheets: [sheet], activeSheetId: sheet.id };
}

/**
 * The document and the other entries of a ".xmind" file's Base64 contents. A file without
 * content.json is the seed document (its other entries kept); one whose content.json cannot be
 * read, or that is no zip archive, throws `MindmapReadError`. With `extras` false only the
 * document is read.
 */
export async function unpackXmind(base64: string | Uint8Array, options: { extras?: boolean } = {}): Promise<Unpacked> {
  let zip;
  try {
    const JSZipClass = await loadJSZip();
    zip = typeof base64 === "string" ? await JSZipClass.loadAsync(base64, { base64: true, createFolders: false }) : await openArchive(base64);
  } catch (e) {
    throw new MindmapReadError(`not a zip archive: ${e instanceof Error ? e.message : String(e)}`);
  }
  const entries = Object.values(zip.files).filter((f) => !f.dir);
  if (entries.length > MAX_ENTRIES) throw new MindmapReadError(`${entries.length} entries`);
  const content = zip.file(CONTENT);
  let doc: MindmapDocument;
  if (content) {
    let text: string;
    try {
      text = await readEntryText(content, CONTENT_LIMIT);
    } catch (e) {
      throw new MindmapReadError(`content.json cannot be read: ${e instanceof Error ? e.message : String(e)}`);
    }
    const sheets = readContent(text);
    doc = { sheets, activeSheetId: sheets[0].id };
  } else {
    doc = seedDocument();
  }
  const metadata = zip.file(METADATA);
  if (metadata && content) {
    try {
      const meta: unknown = JSON.parse(await readEntryText(metadata, 1024 * 1024));
      const id = isObject(meta) ? meta.activeSheetId : undefined;
      if (isText(id) && doc.sheets.some((s) => s.id === id)) doc.activeSheetId = id;
    } catch {
      // the first sheet stays active
    }
  }
  const extras: ZipExtra[] = [];
  if (options.extras === false) return { doc, extras };
  let total = 0;
  const others = entries.filter((f) => !OWN_ENTRIES.has(f.name)).sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
  for (const f of others) {
    let bytes: Uint8Array;
    try {
      bytes = await readEntry(f, Math.min(EXTRA_LIMIT, EXTRAS_TOTAL_LIMIT - total));
    } catch (e) {
      throw new MindmapReadError(`${f.name} cannot be read: ${e instanceof Error ? e.message : String(e)}`);
    }
    total += bytes.length;
    extras.push({ name: f.name, bytes });
  }
  return { doc, extras };
}

// ---- writing ----

function topicObject(topic: Topic, rootClass?: string): Record<string, unknown> {
  const { [CHILDREN_EXTRA]: childrenExtra, [NOTES_EXTRA]: notesExtra, ...extra } = topic.extra ?? {};
  const o: Record<string, unknown> = { ...extra, id: topic.id, class: "topic", title: topic.title };
  if (rootClass !== undefined) o.structureClass = rootClass;
  if (topic.collapsed) o.branch = "folded";
  if (topic.href !== undefined) o.href = topic.href;
  if (topic.createdAt !== undefined) o["orvane:createdAt"] = topic.createdAt;
  if (topic.updatedAt !== undefined) o["orvane:updatedAt"] = topic.updatedAt;
  if (topic.icon !== undefined) o["orvane:icon"] = topic.icon;
  if (topic.fill !== undefined) o["orvane:fill"] = topic.fill;
  if (topic.textColor !== undefined) o["orvane:color"] = topic.textColor;
  if (topic.borderStyle !== undefined) o["orvane:borderStyle"] = topic.borderStyle;
  if (topic.borderColor !== undefined) o["orvane:borderColor"] = topic.borderColor;
  if (topic.borderWidth !== undefined) o["orvane:borderWidth"] = topic.borderWidth;
  if (topic.textStyle !== undefined) o["orvane:textStyle"] = topic.textStyle;
  if (topic.dueDate !== undefined) o["orvane:due"] = topic.dueDate;
  if (topic.comments !== undefined) o["orvane:comments"] = topic.comments.map((c) => ({ ...c }));
  if (topic.refs !== undefined) o["orvane:refs"] = topic.refs.map((r) => readRef(r));
  if (topic.labels !== undefined) o.labels = topic.labels;
  if (topic.markers !== undefined) o.markers = topic.markers.map((markerId) => ({ markerId }));
  const notesRest = isObject(notesExtra) ? notesExtra : undefined;
  if (topic.note !== undefined || notesRest) o.notes = { ...notesRest, ...(topic.note !== undefined ? { plain: { content: topic.note } } : {}) };
  const childrenRest = isObject(childrenExtra) ? childrenExtra : undefined;
  if (topic.children.length > 0 || childrenRest) o.children = { ...childrenRest, attached: topic.children.map((c) => topicObject(c)) };
  return o;
}

/** The class written on a sheet's root: the one read, while it still stands for the sheet's structure. */
export function rootClassOf(sheet: Sheet): string {
  const read = sheet.extra[ROOT_CLASS_KEY];
  return isText(read) && structureOfClass(read) === sheet.structure ? read : STRUCTURE_CLASSES[sheet.structure];
}

function sheetObject(sheet: Sheet): Record<string, unknown> {
  const { [ROOT_CLASS_KEY]: _cls, ...extra } = sheet.extra;
  const o: Record<string, unknown> = {
    ...extra,
    id: sheet.id,
    class: "sheet",
    title: sheet.title,
    rootTopic: topicObject(sheet.root, rootClassOf(sheet)),
  };
  if (sheet.notes && sheet.notes.length > 0) o["orvane:notes"] = sheet.notes.map((n) => readFloatingNote(n));
  if (sheet.relationships.length > 0)
    o.relationships = sheet.relationships.map((r) => ({
      id: r.id,
      class: "relationship",
      end1Id: r.fromId,
      end2Id: r.toId,
      ...(r.title !== undefined ? { title: r.title } : {}),
    }));
  return o;
}

/** content.json's text for `doc`. */
export function contentJson(doc: MindmapDocument): string {
  return JSON.stringify(doc.sheets.map(sheetObject), null, 2);
}

/** `doc` and `extras` as a ".xmind" file, in Base64. */
export async function packXmind(doc: MindmapDocument, extras: readonly ZipExtra[] = []): Promise<string> {
  const JSZipClass = await loadJSZip();
  const zip = new JSZipClass();
  const options = { date: ENTRY_DATE, createFolders: false, binary: true } as const;
  const metadata = { creator: { name: "orvane", version: "1.0" }, dataStructureVersion: "2", activeSheetId: doc.activeSheetId };
  zip.file(CONTENT, contentJson(doc), { date: ENTRY_DATE, createFolders: false });
  zip.file(METADATA, JSON.stringify(metadata, null, 2), { date: ENTRY_DATE, createFolders: false });
  const names = [CONTENT, METADATA];
  const sorted = [...extras].filter((e) => !OWN_ENTRIES.has(e.name)).sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
  for (const e of sorted) {
    zip.file(e.name, e.bytes, options);
    names.push(e.name);
  }
  const manifest = { "file-entries": Object.fromEntries(names.map((n) => [n, {}])) };
  zip.file(MANIFEST, JSON.stringify(manifest, null, 2), { date: ENTRY_DATE, createFolders: false });
  return zip.generateAsync({ type: "base64", compression: "DEFLATE", compressionOptions: { level: 6 }, platform: "UNIX" });
}

/** A new ".xmind" file holding the seed document, in Base64. */
export function createSeedXmindBase64(centralTitle = "Central Topic"): Promise<string> {
  return packXmind(seedDocument(centralTitle));
}
