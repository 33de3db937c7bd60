// The folder-and-app tools and the notes, files and search tools, over the workspace API of the
// call's root. A secret note's text never reaches the model and is never replaced by clear text.
import { queryTerms, searchNotes, type SearchableNote } from "@/lib/search";
import {
  base64ToText,
  fileKindOf,
  getWorkspaceApi,
  noteStem,
  parseFrontMatter,
  type NoteDocument,
  type ScanEntry,
  type WorkspaceApi,
} from "@/lib/workspace";
import { hasSecretEnvelope, isSecretFrontMatter, isSecretMeta } from "@/lib/secret";

import { type Args, cleanFolderPath, cutRead, fail, flag, isText, LIST_CAP, ok, pathRefusal, showing, text } from "./args";
import type { AssistantToolResult, ToolContext } from "./types";

/** The kinds read_file reads as text, and the kinds list_files marks editable. */
export const TEXT_READABLE_KINDS: ReadonlySet<string> = new Set(["csv", "code", "html", "text", "canvas", "markdown", "link"]);
export const EDITABLE_KINDS: ReadonlySet<string> = new Set(["csv", "code", "html", "text", "canvas", "mindmap"]);

export const SEARCH_CAP = 800;
export const SEARCH_DEFAULT = 20;

export const secretRefusal = (relPath: string) => `"${relPath}" is a Secret Note; its text is not available to the assistant.`;

/** Whether a note is a secret note: marked so in its front matter, or holding an encrypted envelope. */
export function isSecretNote(doc: Pick<NoteDocument, "meta" | "markdownBody">): boolean {
  return isSecretMeta(doc.meta) || hasSecretEnvelope(doc.markdownBody);
}

function isSecretText(noteText: string): boolean {
  const { data, body } = parseFrontMatter(noteText);
  return isSecretFrontMatter(data) || hasSecretEnvelope(body);
}

/** A scan as the assistant's search reads it: secret notes left out, each title the front matter's else the name. */
export function searchableOf(entries: readonly ScanEntry[]): SearchableNote[] {
  const out: SearchableNote[] = [];
  for (const e of entries) {
    const { data, body } = parseFrontMatter(e.text);
    if (isSecretFrontMatter(data) || hasSecretEnvelope(body)) continue;
    const title = typeof data.title === "string" && data.title !== "" ? data.title : e.name;
    out.push({ relPath: e.relPath, name: e.name, title, text: body });
  }
  return out;
}

/** search_workspace's limit: a positive number gives min(limit, 800), anything else 20. */
export function searchLimit(limit: unknown): number {
  return typeof limit === "number" && Number.isFinite(limit) && limit > 0 ? Math.min(Math.floor(limit) || 1, SEARCH_CAP) : SEARCH_DEFAULT;
}

const under = (prefix: string) => (p: string) => p.startsWith(`${prefix}/`);
const json = (value: unknown) => JSON.stringify(value);

/** The paths a tool takes checked by the file service's rules; the first refusal, else null. */
function refuse(...paths: string[]): AssistantToolResult | null {
  for (const p of paths) {
    const r = pathRefusal(p);
    if (r) return fail(r);
  }
  return null;
}

/** The note at `relPath` when it may be read or written by the assistant, else the refusal. */
async function openNote(api: WorkspaceApi, relPath: string): Promise<NoteDocument | AssistantToolResult> {
  const doc = await api.readNote(relPath);
  return isSecretNote(doc) ? fail(secretRefusal(relPath)) : doc;
}

const isResult = (v: NoteDocument | AssistantToolResult): v is AssistantToolResult => "content" in v;

async function saveBody(api: WorkspaceApi, doc: NoteDocument, relPath: string, body: string): Promise<void> {
  await api.saveNote({ relPath, meta: { ...doc.meta, updated: new Date().toISOString() }, markdownBody: body, blocks: [], header: doc.header });
}

/** Runs a folder-and-app, note, file or search tool (not web_search/web_fetch); throws what the workspace throws. */
export async function runWorkspaceTool(name: string, root: string, args: Args, ctx: ToolContext): Promise<AssistantToolResult | null> {
  const api = getWorkspaceApi(root);
  const t = (key: string) => text(args, key);
  switch (name) {
    // ---- folders and the app ----
    case "list_folders": {
      const folders = await api.listFolders();
      return ok(`${folders.length} folders${showing(folders.length)}\n${json(folders.slice(0, LIST_CAP))}`);
    }
    case "create_folder": {
      const p = cleanFolderPath(t("relPath"));
      if (p === null) return fail("relPath is required");
      await api.createFolder(p);
      return ok(`Created folder "${p}".`, { foldersChanged: true });
    }
    case "move_folder": {
      const from = cleanFolderPath(t("from"));
      const to = cleanFolderPath(t("to"));
      if (from === null || to === null) return fail("from and to are required");
      if (from === to) return fail("from and to are the same");
      const inside = under(from);
      const [notes, files] = await Promise.all([api.listNotes(), api.listFiles()]);
      const docs = [...notes.map((n) => n.relPath), ...files.map((f) => f.relPath)].filter(inside);
      await api.renameFolder(from, to);
      const moved = docs.map((p) => ({ from: p, to: to + p.slice(from.length) }));
      return ok(`Moved folder "${from}" → "${to}" (${moved.length} document(s)).`, { moved, movedFolder: { from, to }, foldersChanged: true });
    }
    case "delete_folder": {
      const p = cleanFolderPath(t("relPath"));
      if (p === null) return fail("relPath is required");
      const inside = under(p);
      const [notes, files] = await Promise.all([api.listNotes(), api.listFiles()]);
      const removed = [...notes.map((n) => n.relPath), ...files.map((f) => f.relPath)].filter(inside);
      await api.deleteFolder(p);
      return ok(`Deleted folder "${p}" (${removed.length} document(s)).`, {
        removed,
        removedFolder: { relPath: p, removedPaths: removed },
        foldersChanged: true,
      });
    }
    case "convert_to_secret_note": {
      if (!ctx.requestSecretConversion) return fail("Secret Note conversion is unavailable in this Orvane surface.");
      const p = t("relPath").trim();
      if (!p) return fail("relPath is required");
      const refused = refuse(p);
      if (refused) return refused;
      const doc = await api.readNote(p);
      if (isSecretNote(doc)) return ok(`"${p}" is already a Secret Note.`);
      await ctx.requestSecretConversion(root, p);
      return ok(
        `Opened Orvane's local Secret Note password dialog for "${p}". The user must finish or cancel there; do not ask for their password in chat.`,
      );
    }
    case "set_favorite": {
      if (!ctx.setFavorite) return fail("Favorites are unavailable in this Orvane surface.");
      const p = t("relPath").trim();
      const favorite = flag(args, "favorite");
      if (!p || favorite === undefined) return fail("relPath and favorite (boolean) are required");
      const refused = refuse(p);
      if (refused) return refused;
      await ctx.setFavorite(root, p, await displayName(api, p), favorite);
      return ok(favorite ? `"${p}" is now in Orvane Favorites.` : `"${p}" is removed from Orvane Favorites.`);
    }
    case "set_sidebar_pin": {
      if (!ctx.setSidebarPin) return fail("Sidebar pinning is unavailable in this Orvane surface.");
      const p = t("relPath").trim();
      const pinned = flag(args, "pinned");
      if (!p || pinned === undefined) return fail("relPath and pinned (boolean) are required");
      const refused = refuse(p);
      if (refused) return refused;
      await ctx.setSidebarPin(root, p, pinned);
      return ok(pinned ? `"${p}" is now pinned in the sidebar.` : `"${p}" is no longer pinned in the sidebar.`);
    }
    case "open_document": {
      if (!ctx.openDocument) return fail("Opening documents is unavailable in this Orvane surface.");
      const p = t("relPath").trim();
      if (!p) return fail("relPath is required");
      const refused = refuse(p);
      if (refused) return refused;
      await ctx.openDocument(root, p);
      return ok(`Opened "${p}" in Orvane.`);
    }

    // ---- notes, files and search ----
    case "list_notes": {
      const notes = await api.listNotes();
      return ok(
        `${notes.length} notes${showing(notes.length)}\n${json(notes.slice(0, LIST_CAP).map((n) => ({ relPath: n.relPath, name: n.name })))}`,
      );
    }
    case "list_files": {
      const files = await api.listFiles();
      const rows = files.slice(0, LIST_CAP).map((f) => ({ relPath: f.relPath, name: f.name, kind: f.kind, editable: EDITABLE_KINDS.has(f.kind) }));
      return ok(`${files.length} files\n${json(rows)}`);
    }
    case "search_workspace": {
      const query = t("query");
      if (queryTerms(query).length === 0) return fail("query is required");
      const hits = searchNotes(searchableOf(await api.scan()), query, searchLimit(args.limit));
      if (hits.length === 0) return ok(`No notes contain "${query}".`);
      return ok(`${hits.length} hit(s) for "${query}"\n${json(hits.map((h) => ({ relPath: h.relPath, name: h.name, snippet: h.snippet })))}`);
    }
    case "read_note": {
      const p = t("relPath");
      if (!p) return fail("relPath is required");
      const refused = refuse(p);
      if (refused) return refused;
      const doc = await openNote(api, p);
      return isResult(doc) ? doc : ok(cutRead(doc.markdownBody));
    }
    case "read_file": {
      const p = t("relPath");
      if (!p) return fail("relPath is required");
      const refused = refuse(p);
      if (refused) return refused;
      const kind = fileKindOf(p);
      if (!TEXT_READABLE_KINDS.has(kind)) return fail(`"${p}" is not a text-readable file (binary). Cannot read as text.`);
      const data = await api.readFileData(p);
      const body = base64ToText(data.base64);
      if (kind === "markdown" && isSecretText(body)) return fail(secretRefusal(p));
      return ok(cutRead(body));
    }
    case "create_note": {
      const title = t("name");
      if (!title.trim()) return fail("name is required");
      const parent = t("parentRelPath").trim();
      if (parent) {
        const refused = refuse(parent);
        if (refused) return refused;
      }
      const created = await api.createNote(title, parent || undefined);
      const content = t("content");
      if (content !== "") {
        const doc = await api.readNote(created.relPath);
        await saveBody(api, doc, created.relPath, content);
      }
      return ok(`Created note "${created.relPath}".`, { wrote: [created.relPath] });
    }
    case "update_note": {
      const p = t("relPath");
      if (!p) return fail("relPath is required");
      if (!isText(args, "content")) return fail("content (string) is required");
      const refused = refuse(p);
      if (refused) return refused;
      const doc = await openNote(api, p);
      if (isResult(doc)) return doc;
      await saveBody(api, doc, p, t("content"));
      return ok(`Updated "${p}".`, { wrote: [p] });
    }
    case "append_to_note": {
      const p = t("relPath");
      const addition = t("text");
      if (!p || !addition) return fail("relPath and text are required");
      const refused = refuse(p);
      if (refused) return refused;
      const doc = await openNote(api, p);
      if (isResult(doc)) return doc;
      const body = doc.markdownBody;
      await saveBody(api, doc, p, body + (body.endsWith("\n") ? "" : "\n") + addition);
      return ok(`Appended to "${p}".`, { wrote: [p] });
    }
    case "move_note": {
      const from = t("from");
      const to = t("to");
      if (!from || !to) return fail("from and to are required");
      if (from === to) return fail("from and to are the same");
      const refused = refuse(from, to);
      if (refused) return refused;
      const fromStem = from.replace(/\.md$/i, "");
      const toStem = to.replace(/\.md$/i, "");
      if (fromStem === toStem) return fail("from and to are the same");
      const inside = under(fromStem);
      const rebase = (p: string) => toStem + p.slice(fromStem.length);
      const [notes, files] = await Promise.all([api.listNotes(), api.listFiles()]);
      const notePaths = notes.map((n) => n.relPath).filter((p) => p === `${fromStem}.md` || inside(p));
      const filePaths = files.map((f) => f.relPath).filter(inside);
      if (notePaths.length === 0 && filePaths.length === 0) return fail(`No note found at "${from}".`);
      const moved: Array<{ from: string; to: string }> = [];
      for (const p of notePaths) {
        const dest = p === `${fromStem}.md` ? `${toStem}.md` : rebase(p);
        await api.renameNote(p, dest);
        moved.push({ from: p, to: dest });
      }
      for (const p of filePaths) {
        await api.renameFile(p, rebase(p));
        moved.push({ from: p, to: rebase(p) });
      }
      return ok(`Moved "${from}" → "${to}" (${moved.length} path(s)).`, { moved });
    }
    case "delete_note": {
      const p = t("relPath");
      if (!p) return fail("relPath is required");
      const refused = refuse(p);
      if (refused) return refused;
      await api.deleteNote(p);
      return ok(`Deleted note "${p}".`, { removed: [p] });
    }
    case "write_text_file": {
      const p = t("relPath");
      if (!p) return fail("relPath is required");
      if (!isText(args, "content")) return fail("content (string) is required");
      const refused = refuse(p);
      if (refused) return refused;
      if (/\.md$/i.test(p) && (await secretOnDisk(api, p))) return fail(secretRefusal(p));
      await api.writeTextFile(p, t("content"));
      return ok(`Wrote "${p}".`, { wrote: [p] });
    }
    case "move_file": {
      const from = t("from");
      const to = t("to");
      if (!from || !to) return fail("from and to are required");
      const refused = refuse(from, to);
      if (refused) return refused;
      await api.renameFile(from, to);
      return ok(`Moved file "${from}" → "${to}".`, { moved: [{ from, to }] });
    }
    case "delete_file": {
      const p = t("relPath");
      if (!p) return fail("relPath is required");
      const refused = refuse(p);
      if (refused) return refused;
      await api.deleteFile(p);
      return ok(`Deleted file "${p}".`, { removed: [p] });
    }
    default:
      return null;
  }
}

/** Whether a Markdown file at `relPath` exists and is a secret note (a missing one is not). */
async function secretOnDisk(api: WorkspaceApi, relPath: string): Promise<boolean> {
  let body: string;
  try {
    body = base64ToText((await api.readFileData(relPath)).base64);
  } catch {
    return false;
  }
  return isSecretText(body);
}

/** A note's title (else its file name without ".md"), a file's name. */
async function displayName(api: WorkspaceApi, relPath: string): Promise<string> {
  const file = relPath.slice(relPath.lastIndexOf("/") + 1);
  if (!/\.md$/i.test(relPath)) return file;
  try {
    const doc = await api.readNote(relPath);
    return doc.meta.title || noteStem(relPath);
  } catch {
    return noteStem(relPath);
  }
}
