// How wiki links are found in a text and how their targets are compared with notes.

function decodeSegment(s: string): string {
  try {
    return decodeURIComponent(s);
  } catch {
    return s;
  }
}

/**
 * How link targets, relPaths, stems and titles are compared: trimmed, "/" separators, each
 * segment percent-decoded where it decodes, NFC, without leading "./" or repeated "/", without
 * a final ".md", lower case. Case is dropped on purpose: it matches what the user typed.
 */
export function linkKey(text: string): string {
  const path = text.trim().replace(/\\/g, "/").split("/").map(decodeSegment).join("/");
  return path
    .normalize("NFC")
    .replace(/^(\.\/)+/, "")
    .replace(/\/{2,}/g, "/")
    .replace(/\.md$/i, "")
    .trim()
    .toLowerCase();
}

export interface WikiLink {
  /** The target as written (trimmed). */
  target: string;
  alias?: string;
}

const WIKI_LINK = /!?\[\[([^\]|\r\n]+?)(?:\|([^\]\r\n]*))?\]\]/g;

/** The wiki links (and embeds, which link to their target too) of a text, in order. */
export function wikiLinks(text: string): WikiLink[] {
  if (!text.includes("[[")) return [];
  const out: WikiLink[] = [];
  for (const m of text.matchAll(WIKI_LINK)) {
    const target = m[1].trim();
    if (!target) continue;
    const alias = m[2]?.trim();
    out.push(alias ? { target, alias } : { target });
  }
  return out;
}
