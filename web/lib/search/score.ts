// Full-text search over a workspace's note index: every note scored by the query's terms in its
// title, name and text, with a snippet around the first term. A linear pass per query; nothing
// is kept between queries (the index holds each note's text once, as read).

/** What search reads of an indexed note. */
export interface SearchableNote {
  relPath: string;
  name: string;
  title: string;
  text: string;
}

export interface SearchHit {
  relPath: string;
  name: string;
  score: number;
  snippet: string;
}

export const DEFAULT_LIMIT = 30;
const SNIPPET_LENGTH = 120;
const SNIPPET_BEFORE = 40;

/** The query's terms: trimmed, lower-cased, split at white space; none for a blank query. */
export function queryTerms(query: string): string[] {
  const q = query.trim().toLowerCase();
  return q === "" ? [] : q.split(/\s+/);
}

/** Non-overlapping occurrences of `term` in `text`, each search resuming after the last one. */
export function countOccurrences(text: string, term: string): number {
  let count = 0;
  for (let at = text.indexOf(term); at >= 0; at = text.indexOf(term, at + term.length)) count++;
  return count;
}

const escapeRegExp = (s: string) => s.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");

/**
 * A test that passes every text whose lower-cased form contains `term` (and a few more), without
 * lower-casing the text: case folding on both sides. "İ" lower-cases to "i" and a combining dot,
 * which folding does not give, so an "i" of the term also takes "İ" and the dot may be absent.
 */
function mayContain(term: string): RegExp {
  let pattern = "";
  for (const ch of term) pattern += ch === "i" ? "[i\u0130]" : ch === "\u0307" ? "\u0307?" : escapeRegExp(ch);
  return new RegExp(pattern, "iu");
}

/**
 * The snippet for the first term: the text around its first place in the lower-cased text (from
 * 40 characters before it, 120 long, white space collapsed, with ellipses where the text goes
 * on), or the text's first 120 characters when the term is not in the text.
 */
export function snippetOf(text: string, lowerText: string | null, term: string): string {
  const at = lowerText == null ? -1 : lowerText.indexOf(term);
  if (at < 0) return text.slice(0, SNIPPET_LENGTH).trim();
  const start = Math.max(0, at - SNIPPET_BEFORE);
  const end = start + SNIPPET_LENGTH;
  const window = text.slice(start, end).replace(/\s+/g, " ").trim();
  return `${start > 0 ? "…" : ""}${window}${end < text.length ? "…" : ""}`;
}

/**
 * The notes matching `query`, best first: per term 10 when the title holds it, 5 when the name
 * does, plus its occurrences in the text (all case-insensitive). Equal scores keep index order;
 * at most `limit` hits.
 */
export function searchNotes(notes: Iterable<SearchableNote>, query: string, limit: number = DEFAULT_LIMIT): SearchHit[] {
  const terms = queryTerms(query);
  if (terms.length === 0) return [];
  const tests = terms.map(mayContain);
  const scored: Array<{ note: SearchableNote; score: number }> = [];
  for (const note of notes) {
    const title = note.title.toLowerCase();
    const name = note.name.toLowerCase();
    // the text is lower-cased only when some term may be in it, and not kept
    let lower: string | null = null;
    let score = 0;
    for (let i = 0; i < terms.length; i++) {
      const term = terms[i];
      if (title.includes(term)) score += 10;
      if (name.includes(term)) score += 5;
      if (!tests[i].test(note.text)) continue;
      lower ??= note.text.toLowerCase();
      score += countOccurrences(lower, term);
    }
    if (score > 0) scored.push({ note, score });
  }
  // Array.prototype.sort is stable: equal scores stay in index order
  scored.sort((a, b) => b.score - a.score);
  if (scored.length > limit) scored.length = limit;
  // snippets only for the hits answered
  return scored.map(({ note, score }) => {
    const lower = tests[0].test(note.text) ? note.text.toLowerCase() : null;
    return { relPath: note.relPath, name: note.name, score, snippet: snippetOf(note.text, lower, terms[0]) };
  });
}

/** A text split into the parts that are some query term (case-insensitive, literally) and the rest. */
export function markTerms(text: string, terms: readonly string[]): Array<{ text: string; mark: boolean }> {
  const wanted = terms.filter((t) => t !== "");
  if (wanted.length === 0 || text === "") return text === "" ? [] : [{ text, mark: false }];
  // longest first, so that a term inside a longer one does not cut it short
  const pattern = [...new Set(wanted)]
    .sort((a, b) => b.length - a.length)
    .map(escapeRegExp)
    .join("|");
  const parts: Array<{ text: string; mark: boolean }> = [];
  let last = 0;
  for (const m of text.matchAll(new RegExp(pattern, "giu"))) {
    if (m[0] === "") continue;
    if (m.index > last) parts.push({ text: text.slice(last, m.index), mark: false });
    parts.push({ text: m[0], mark: true });
    last = m.index + m[0].length;
  }
  if (last < text.length) parts.push({ text: text.slice(last), mark: false });
  return parts;
}
