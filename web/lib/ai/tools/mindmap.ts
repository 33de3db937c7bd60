// The mind-map tools: ".xmind" files read and written through the mind-map codec, which the mind
// map's subsystem provides (it stands on this face, so it hands its codec in), each write going
// through the workspace's binary file write and announced to the open mind-map views.
import { announceFileWrite, getWorkspaceApi, markSelfWrite } from "@/lib/workspace";

import { type Args, cleanFolderPath, fail, LIST_CAP, ok, pathRefusal, text } from "./args";
import type { AssistantToolResult } from "./types";

export interface MindTopic {
  id: string;
  title: string;
  children: MindTopic[];
  note?: string;
  dueDate?: string;
  updatedAt?: string;
}

export interface MindSheet {
  id: string;
  title: string;
  structure: string;
  root: MindTopic;
}

export interface MindDocument {
  activeSheetId: string;
  sheets: MindSheet[];
}

/** What the tools need of the mind-map codec. `extras` are the file's other entries, kept as read. */
export interface MindmapCodec {
  read(base64: string): Promise<{ doc: MindDocument; extras: unknown }>;
  write(doc: MindDocument, extras: unknown): Promise<string>;
  /** A new one-sheet document whose central topic is `centralTitle`, without children. */
  create(centralTitle: string): MindDocument;
  newId(): string;
}

let codec: MindmapCodec | null = null;

/** Hands the codec to the tools; answers the function that takes it back. */
export function provideMindmapCodec(given: MindmapCodec): () => void {
  codec = given;
  return () => {
    if (codec === given) codec = null;
  };
}

export const NO_MINDMAP_CODEC = "Mind maps are unavailable in this context.";
/** Topics answered by read_mindmap in all, counted parent before children. */
export const TOPIC_BUDGET = 600;
export const MAX_BRANCH_CHILDREN = 50;

const isMindmap = (relPath: string) => /\.xmind$/i.test(relPath);
const UNSAFE = /[\\/:*?"<>|]/g;

/** A mind map's file stem from the name given: without ".xmind" and the unsafe characters, blanks collapsed. */
export function mindmapStem(name: string): string {
  const s = name
    .replace(/\.xmind$/i, "")
    .replace(UNSAFE, "")
    .replace(/\s+/g, " ")
    .trim();
  return s === "" ? "Untitled" : s;
}

function findIn(topic: MindTopic, id: string): MindTopic | null {
  if (topic.id === id) return topic;
  for (const c of topic.children) {
    const hit = findIn(c, id);
    if (hit) return hit;
  }
  return null;
}

function mapIn(topic: MindTopic, id: string, fn: (t: MindTopic) => MindTopic | null): MindTopic {
  if (topic.id === id) return fn(topic) ?? topic;
  return {
    ...topic,
    children: topic.children.flatMap((c) => {
      if (c.id !== id) return [mapIn(c, id, fn)];
      const next = fn(c);
      return next ? [next] : [];
    }),
  };
}

interface ReadTopic {
  id: string;
  title: string;
  note?: string;
  dueDate?: string;
  children: ReadTopic[];
}

/** The sheets' topics within the budget, parent before children; whether the budget ran out. */
function budgeted(doc: MindDocument): {
  sheets: Array<{ id: string; title: string; structure: string; root: ReadTopic | null }>;
  truncated: boolean;
} {
  let left = TOPIC_BUDGET;
  let truncated = false;
  const take = (t: MindTopic): ReadTopic | null => {
    if (left <= 0) {
      truncated = true;
      return null;
    }
    left--;
    const out: ReadTopic = {
      id: t.id,
      title: t.title,
      ...(t.note ? { note: t.note } : {}),
      ...(t.dueDate ? { dueDate: t.dueDate } : {}),
      children: [],
    };
    for (const c of t.children) {
      const r = take(c);
      if (r) out.children.push(r);
    }
    return out;
  };
  const sheets = doc.sheets.map((s) => ({ id: s.id, title: s.title, structure: s.structure, root: take(s.root) }));
  return { sheets, truncated };
}

async function load(root: string, relPath: string, c: MindmapCodec) {
  const data = await getWorkspaceApi(root).readFileData(relPath);
  return c.read(data.base64);
}

async function store(root: string, relPath: string, doc: MindDocument, extras: unknown, c: MindmapCodec, sheet?: MindSheet): Promise<void> {
  const base64 = await c.write(doc, extras);
  markSelfWrite();
  await getWorkspaceApi(root).writeBinaryFile(relPath, base64);
  announceFileWrite({ root, relPath, base64, ...(sheet ? { sheet: { id: sheet.id, title: sheet.title } } : {}) });
}

/** Runs a mind-map tool; its failures answer their bare message. */
export async function runMindmapTool(name: string, root: string, args: Args): Promise<AssistantToolResult> {
  try {
    return await mindmapTool(name, root, args);
  } catch (error) {
    return fail(error instanceof Error ? error.message : String(error));
  }
}

async function mindmapTool(name: string, root: string, args: Args): Promise<AssistantToolResult> {
  const t = (key: string) => text(args, key).trim();
  if (name === "list_mindmaps") {
    const maps = (await getWorkspaceApi(root).listFiles()).filter((f) => isMindmap(f.relPath));
    return ok(`${maps.length} mindmap(s)\n${JSON.stringify(maps.slice(0, LIST_CAP).map((f) => ({ relPath: f.relPath, name: f.name })))}`);
  }
  const c = codec;
  if (!c) return fail(NO_MINDMAP_CODEC);
  if (name === "create_mindmap") return createMindmap(root, args, c);

  const relPath = t("relPath");
  if (name === "read_mindmap") {
    if (relPath === "") return fail("relPath is required");
    const refused = pathRefusal(relPath);
    if (refused) return fail(refused);
    const { doc } = await load(root, relPath, c);
    const { sheets, truncated } = budgeted(doc);
    return ok(JSON.stringify({ activeSheetId: doc.activeSheetId, sheets, truncated }));
  }

  const sheetId = t("sheetId");
  if (name === "add_mindmap_topic") {
    const parentId = t("parentTopicId");
    const title = t("title");
    if (!relPath || !sheetId || !parentId || !title) return fail("relPath, sheetId, parentTopicId, and title are required");
    const refused = pathRefusal(relPath);
    if (refused) return fail(refused);
    const { doc, extras } = await load(root, relPath, c);
    const sheet = doc.sheets.find((s) => s.id === sheetId);
    if (!sheet) return fail(`No sheet found with id "${sheetId}".`);
    if (!findIn(sheet.root, parentId)) return fail(`No parent topic found with id "${parentId}".`);
    const topic: MindTopic = { id: c.newId(), title, children: [] };
    const note = t("note");
    const due = t("dueDate");
    if (note) topic.note = note;
    if (due) topic.dueDate = due;
    const next: MindSheet = { ...sheet, root: mapIn(sheet.root, parentId, (p) => ({ ...p, children: [...p.children, topic] })) };
    await store(root, relPath, replaceSheet(doc, next), extras, c, next);
    return ok(`Added topic "${title}" (${topic.id}) to "${relPath}".`, { wrote: [relPath] });
  }

  const topicId = t("topicId");
  if (!relPath || !sheetId || !topicId) return fail("relPath, sheetId, and topicId are required");
  const refused = pathRefusal(relPath);
  if (refused) return fail(refused);
  if (name === "update_mindmap_topic") {
    const given = (["title", "note", "dueDate"] as const).filter((k) => typeof args[k] === "string");
    if (given.length === 0) return fail("At least one of title, note, or dueDate is required");
    if (given.includes("title") && t("title") === "") return fail("title cannot be empty");
    const { doc, extras } = await load(root, relPath, c);
    const sheet = doc.sheets.find((s) => s.id === sheetId);
    if (!sheet) return fail(`No sheet found with id "${sheetId}".`);
    if (!findIn(sheet.root, topicId)) return fail(`No topic found with id "${topicId}".`);
    const next: MindSheet = {
      ...sheet,
      root: mapIn(sheet.root, topicId, (topic) => {
        const out: MindTopic = { ...topic, updatedAt: new Date().toISOString() };
        if (given.includes("title")) out.title = t("title");
        for (const k of ["note", "dueDate"] as const) {
          if (!given.includes(k)) continue;
          const v = t(k);
          if (v === "") delete out[k];
          else out[k] = v;
        }
        return out;
      }),
    };
    await store(root, relPath, replaceSheet(doc, next), extras, c, next);
    return ok(`Updated topic "${topicId}" in "${relPath}".`, { wrote: [relPath] });
  }
  if (name === "delete_mindmap_topic") {
    const { doc, extras } = await load(root, relPath, c);
    const sheet = doc.sheets.find((s) => s.id === sheetId);
    if (!sheet) return fail(`No sheet found with id "${sheetId}".`);
    if (sheet.root.id === topicId) return fail("The central/root topic cannot be deleted.");
    if (!findIn(sheet.root, topicId)) return fail(`No topic found with id "${topicId}".`);
    const next: MindSheet = { ...sheet, root: mapIn(sheet.root, topicId, () => null) };
    await store(root, relPath, replaceSheet(doc, next), extras, c, next);
    return ok(`Deleted topic "${topicId}" from "${relPath}".`, { wrote: [relPath] });
  }
  return fail(`Unknown tool "${name}".`);
}

function replaceSheet(doc: MindDocument, sheet: MindSheet): MindDocument {
  return { ...doc, sheets: doc.sheets.map((s) => (s.id === sheet.id ? sheet : s)) };
}

async function createMindmap(root: string, args: Args, c: MindmapCodec): Promise<AssistantToolResult> {
  const name = text(args, "name").trim();
  const central = text(args, "centralTopic").trim();
  if (!name || !central) return fail("name and centralTopic are required");
  const rawFolder = text(args, "parentFolder").trim();
  let folder = "";
  if (rawFolder.replace(/^\/+|\/+$/g, "") !== "") {
    const cleaned = cleanFolderPath(rawFolder);
    if (cleaned === null) return fail("parentFolder is invalid");
    folder = cleaned;
  }
  const api = getWorkspaceApi(root);
  const taken = new Set((await api.listFiles()).map((f) => f.relPath.toLowerCase()));
  const stem = mindmapStem(name);
  const pathOf = (n: number) => `${folder ? `${folder}/` : ""}${n <= 1 ? stem : `${stem} ${n}`}.xmind`;
  let n = 1;
  while (taken.has(pathOf(n).toLowerCase())) n++;
  const relPath = pathOf(n);

  const doc = c.create(central);
  const sheet = doc.sheets[0];
  const branches = Array.isArray(args.branches) ? args.branches : [];
  const children: MindTopic[] = [];
  for (const b of branches) {
    if (b === null || typeof b !== "object" || Array.isArray(b)) continue;
    const branch = b as Args;
    const title = text(branch, "title").trim();
    if (!title) continue;
    const topic: MindTopic = { id: c.newId(), title, children: [] };
    const note = text(branch, "note").trim();
    if (note) topic.note = note;
    const kids = Array.isArray(branch.children) ? branch.children : [];
    for (const k of kids) {
      if (topic.children.length >= MAX_BRANCH_CHILDREN) break;
      const kt = typeof k === "string" ? k.trim() : "";
      if (kt) topic.children.push({ id: c.newId(), title: kt, children: [] });
    }
    children.push(topic);
  }
  const next: MindSheet = { ...sheet, root: { ...sheet.root, children } };
  await store(root, relPath, replaceSheet(doc, next), null, c, next);
  return ok(`Created mindmap "${relPath}".`, { wrote: [relPath] });
}
