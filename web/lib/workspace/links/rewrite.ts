// Rewriting the links of one note after notes or files moved: Markdown links and images, wiki
// links and embeds, and the `url`, `href` and `text` properties of the editor's blocks. Pure: the
// moves come in as a map from the key of each old path to its new path.
import type { Move } from "../data/operations";
import { decodeSegments, encodeSegments, folderOf, insideFolder, joinInside, pathKey } from "./paths";

/** Old path key → new path. */
export type MoveMap = ReadonlyMap<string, string>;

/** The moves that change a path (their keys differ), by the key of the old path; the first move of a path wins. */
export function moveMap(moves: Iterable<Move>): Map<string, string> {
  const map = new Map<string, string>();
  for (const m of moves) {
    const key = pathKey(m.from);
    if (key === pathKey(m.to) || map.has(key)) continue;
    map.set(key, normalizeSlashes(m.to));
  }
  return map;
}

const normalizeSlashes = (path: string) => path.replace(/\\/g, "/").replace(/^\/+/, "");

interface Candidate {
  path: string;
  /** Joined to the note's folder. */
  relative: boolean;
}

function firstMoved(candidates: readonly Candidate[], moves: MoveMap): { to: string; relative: boolean } | null {
  for (const c of candidates) {
    const to = moves.get(pathKey(c.path));
    if (to != null) return { to, relative: c.relative };
  }
  return null;
}

function candidate(folder: string, rel: string, relative: boolean): Candidate[] {
  const path = joinInside(relative ? folder : "", rel);
  return path == null || path === "" ? [] : [{ path, relative }];
}

const SCHEME = /^[A-Za-z][A-Za-z0-9+.-]*:/;

function movedUrl(url: string, folder: string, moves: MoveMap): string | null {
  const decoded = decodeSegments(url);
  const absolute = decoded.startsWith("/");
  const rel = decoded.replace(/^(?:\.\/)+/, "");
  const candidates = absolute ? candidate("", decoded, false) : [...candidate(folder, rel, true), ...candidate("", rel, false)];
  const hit = firstMoved(candidates, moves);
  if (!hit) return null;
  if (absolute) return `/${encodeSegments(hit.to)}`;
  const inside = hit.relative ? insideFolder(hit.to, folder) : null;
  return encodeSegments(inside ?? hit.to);
}

/**
 * The new address of a Markdown link's URL written in a note of `folder`, or null when it does not
 * lead to a moved path. Addresses with a scheme, starting with "//", or blank are left alone. A
 * URL that leads nowhere as a whole is tried once more without its "#" part, which is kept.
 */
export function rewriteUrl(url: string, folder: string, moves: MoveMap): string | null {
  if (url.trim() === "" || SCHEME.test(url) || url.startsWith("//")) return null;
  const whole = movedUrl(url, folder, moves);
  if (whole != null) return whole;
  const hash = url.indexOf("#");
  if (hash <= 0) return null;
  const base = movedUrl(url.slice(0, hash), folder, moves);
  return base == null ? null : base + url.slice(hash);
}

// After "](": blanks, the URL in angle brackets or without ")" and white space, an optional
// title in double or single quotes, blanks and ")".
const LINK_TAIL = /\]\(([ \t]*)(?:<([^<>\n]*)>|([^\s)]*))([ \t]*(?:"[^"\n]*"|'[^'\n]*'))?([ \t]*)\)/g;

/** Whether the "]" at `close` ends a bracketed text that opens on the same paragraph. */
function opensBefore(text: string, close: number): boolean {
  let depth = 0;
  const stop = Math.max(0, close - 4000);
  for (let i = close; i >= stop; i--) {
    const c = text.charCodeAt(i);
    if (c === 93 /* ] */) depth++;
    else if (c === 91 /* [ */ && --depth === 0) return true;
    else if (c === 10 /* \n */ && i > 0 && text.charCodeAt(i - 1) === 10) return false;
  }
  return false;
}

/** Markdown links and images of `text` with their URLs rewritten; angle brackets and titles kept. */
export function rewriteMarkdownLinks(text: string, folder: string, moves: MoveMap): string {
  if (!text.includes("](")) return text;
  return text.replace(
    LINK_TAIL,
    (match, lead: string, angled: string | undefined, bare: string | undefined, title = "", trail: string, at: number) => {
      if (!opensBefore(text, at)) return match;
      const url = angled ?? bare ?? "";
      const next = rewriteUrl(url, folder, moves);
      if (next == null) return match;
      return `](${lead}${angled != null ? `<${next}>` : next}${title}${trail})`;
    },
  );
}

// "[[" or "![[", a target without "]" or "|", an optional "|" part without "]", "]]" (on one line).
const WIKI = /(!?\[\[)([^\]|\n]*)(\|[^\]\n]*)?\]\]/g;

/** The new target of a wiki link or embed written in a note of `folder`, or null when it names no moved path. */
export function rewriteWikiTarget(target: string, folder: string, moves: MoveMap): string | null {
  const hash = target.indexOf("#");
  const name = hash < 0 ? target : target.slice(0, hash);
  const rest = hash < 0 ? "" : target.slice(hash);
  const core = name.trim();
  if (core === "") return null;
  const prefix = /^(?:\.?\/)+/.exec(core)?.[0] ?? "";
  const absolute = prefix.startsWith("/");
  const bare = core.slice(prefix.length);
  if (bare === "") return null;
  const hadMd = /\.md$/i.test(bare);
  const forms = hadMd ? [bare] : [bare, `${bare}.md`];
  const candidates = forms.flatMap((f) => [...(absolute ? [] : candidate(folder, f, true)), ...candidate("", f, false)]);
  const hit = firstMoved(candidates, moves);
  if (!hit) return null;
  const inside = hit.relative ? insideFolder(hit.to, folder) : null;
  let written = inside ?? hit.to;
  if (!hadMd) written = written.replace(/\.md$/i, "");
  // a leading "/" still names the workspace path; a leading "./" still a path beside the note
  const lead = absolute && inside == null ? "/" : prefix === "./" && inside != null ? "./" : "";
  const start = name.indexOf(core);
  return name.slice(0, start) + lead + written + name.slice(start + core.length) + rest;
}

/** Wiki links and embeds of `text` with their targets rewritten; the "#" part, the alias and the brackets kept. */
export function rewriteWikiLinks(text: string, folder: string, moves: MoveMap): string {
  if (!text.includes("[[")) return text;
  return text.replace(WIKI, (match, open: string, target: string, alias = "") => {
    const next = rewriteWikiTarget(target, folder, moves);
    return next == null ? match : `${open}${next}${alias}]]`;
  });
}

/** Markdown text with both its Markdown links and its wiki links rewritten. */
export function rewriteMarkdownText(text: string, folder: string, moves: MoveMap): string {
  return rewriteWikiLinks(rewriteMarkdownLinks(text, folder, moves), folder, moves);
}

/**
 * The block tree with every string `url` or `href` rewritten as a URL and every string `text`
 * holding "[[" as Markdown text; the same object when nothing changed.
 */
export function rewriteBlocks<T>(value: T, folder: string, moves: MoveMap): T {
  if (Array.isArray(value)) {
    let out: unknown[] | null = null;
    value.forEach((item, i) => {
      const next = rewriteBlocks(item, folder, moves);
      if (next !== item) (out ??= [...value])[i] = next;
    });
    return (out ?? value) as T;
  }
  if (value === null || typeof value !== "object") return value;
  let out: Record<string, unknown> | null = null;
  for (const [key, item] of Object.entries(value as Record<string, unknown>)) {
    let next: unknown = item;
    if (typeof item === "string") {
      if (key === "url" || key === "href") next = rewriteUrl(item, folder, moves) ?? item;
      else if (key === "text" && item.includes("[[")) next = rewriteMarkdownText(item, folder, moves);
    } else {
      next = rewriteBlocks(item, folder, moves);
    }
    if (next !== item) (out ??= { ...(value as Record<string, unknown>) })[key] = next;
  }
  return (out ?? value) as T;
}

export interface NoteLinks {
  markdownBody: string;
  blocks: unknown[] | null;
}

/** The note at `relPath` with its links rewritten, or null when neither its body nor its blocks changed. */
export function rewriteNoteLinks(relPath: string, note: NoteLinks, moves: MoveMap): NoteLinks | null {
  if (moves.size === 0) return null;
  const folder = folderOf(relPath);
  const markdownBody = rewriteMarkdownText(note.markdownBody, folder, moves);
  const blocks = note.blocks ? rewriteBlocks(note.blocks, folder, moves) : null;
  if (markdownBody === note.markdownBody && blocks === note.blocks) return null;
  return { markdownBody, blocks };
}
