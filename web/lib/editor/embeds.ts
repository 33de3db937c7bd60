// What the editor's live elements read in a block's text: wiki links, image embeds, bare web
// addresses, audio links and Mermaid sources. Offsets are into the block's text.
import { fileKindOf } from "@/lib/workspace";

export interface WikiMatch {
  from: number;
  to: number;
  target: string;
  /** The label part: after "|" when there is one, else after "[[", up to "]]". */
  labelFrom: number;
  labelTo: number;
}

const WIKI = /\[\[([^\]\n]+?)\]\]/g;

/** The wiki links of `text`: "[[", a target, an optional "|label", "]]"; never an embed ("!" before) or a blank target. */
export function wikiLinksIn(text: string): WikiMatch[] {
  if (!text.includes("[[")) return [];
  const out: WikiMatch[] = [];
  for (const m of text.matchAll(WIKI)) {
    const from = m.index;
    if (from > 0 && text[from - 1] === "!") continue;
    const inner = m[1];
    const bar = inner.indexOf("|");
    const target = (bar < 0 ? inner : inner.slice(0, bar)).trim();
    if (target === "") continue;
    const to = from + m[0].length;
    out.push({ from, to, target, labelFrom: bar < 0 ? from + 2 : from + 3 + bar, labelTo: to - 2 });
  }
  return out;
}

/** The wiki link of `matches` holding `offset` (from its first character to just after its last). */
export function wikiLinkAt(matches: readonly WikiMatch[], offset: number): WikiMatch | null {
  return matches.find((m) => offset >= m.from && offset <= m.to) ?? null;
}

export interface EmbedMatch {
  from: number;
  to: number;
  name: string;
}

const EMBED = /!\[\[([^\]|\n]+?)(?:\|[^\]\n]*)?\]\]/g;

/** The image embeds of `text`: "![[name]]" or "![[name|…]]" whose name is an image file. */
export function imageEmbedsIn(text: string): EmbedMatch[] {
  if (!text.includes("![[")) return [];
  const out: EmbedMatch[] = [];
  for (const m of text.matchAll(EMBED)) {
    const name = m[1].trim();
    if (name !== "" && fileKindOf(name) === "image") out.push({ from: m.index, to: m.index + m[0].length, name });
  }
  return out;
}

const BARE_URL = /^https?:\/\/\S+$/i;

/** The address a block's text is, when its trimmed text is one bare http(s) address; else null. */
export function bareUrlOf(text: string): string | null {
  const trimmed = text.trim();
  return BARE_URL.test(trimmed) ? trimmed : null;
}

/** Whether a link's target names an audio file (its path, without query or fragment). */
export function isAudioHref(href: string): boolean {
  const path = href.split(/[?#]/)[0];
  return path !== "" && fileKindOf(path) === "audio";
}

export const isMermaidLanguage = (language: unknown): boolean => typeof language === "string" && language.trim().toLowerCase() === "mermaid";

/** The 32-bit FNV-1a hash of the text's UTF-16 code units, unsigned. */
export function fnv1a(text: string): number {
  let hash = 0x811c9dc5;
  for (let i = 0; i < text.length; i++) {
    hash ^= text.charCodeAt(i);
    hash = Math.imul(hash, 0x01000193);
  }
  return hash >>> 0;
}

/** A diagram widget's identity: "mermaid:<length>:<hash in base 36>:<n>", n counting identical sources before it. */
export function mermaidWidgetKey(source: string, n: number): string {
  return `mermaid:${source.length}:${fnv1a(source).toString(36)}:${n}`;
}

/** The modifier a link is followed with: "⌘" on Apple platforms, else "Ctrl". */
export function followKeyLabel(platform: string, userAgent: string): "⌘" | "Ctrl" {
  return /Mac|iPhone|iPad|iPod/.test(`${platform} ${userAgent}`) ? "⌘" : "Ctrl";
}

/** The "[" menu's titles: those of `targets` containing `query` (case-insensitive), at most 20, in order. */
export function wikiSuggestions(targets: readonly string[], query: string, max = 20): string[] {
  const q = query.toLowerCase();
  const out: string[] = [];
  for (const title of targets) {
    if (out.length === max) break;
    if (title.toLowerCase().includes(q)) out.push(title);
  }
  return out;
}
