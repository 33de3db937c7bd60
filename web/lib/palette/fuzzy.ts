// The fuzzy score the palettes rank by: a substring match scores high (earlier and tighter is
// better, a match at a word boundary better still); otherwise the query's letters must appear
// in order, scoring per letter, with extra for runs and word boundaries.

const BOUNDARY_BEFORE = new Set([" ", "-", "_", ".", "/", "("]);

const isUpperLatin = (c: string) => c >= "A" && c <= "Z";

/** Whether index `i` of `text` (as given, not lower-cased) starts a word. */
export function isWordBoundary(text: string, i: number): boolean {
  if (i === 0) return true;
  const before = text[i - 1];
  return BOUNDARY_BEFORE.has(before) || (isUpperLatin(text[i]) && !isUpperLatin(before));
}

/**
 * The score of `query` against `text`, or null when it does not match. `lowerText` is `text`
 * lower-cased, for callers that score the same text many times; `lowerQuery` likewise.
 */
export function fuzzyScore(query: string, text: string, lowerText = text.toLowerCase(), lowerQuery = query.toLowerCase()): number | null {
  const q = lowerQuery;
  if (q.length === 0) return 0;
  if (q.length > lowerText.length) return null;
  const at = lowerText.indexOf(q);
  if (at >= 0) {
    return 100 - Math.min(40, 2 * at) - Math.min(30, lowerText.length - q.length) + (isWordBoundary(text, at) ? 15 : 0);
  }
  let score = 0;
  let prev = -2;
  for (let k = 0; k < q.length; k++) {
    const i = lowerText.indexOf(q[k], prev + 1);
    if (i < 0) return null;
    score += 1;
    if (i === prev + 1) score += 2;
    if (isWordBoundary(text, i)) score += 3;
    prev = i;
  }
  return score - Math.min(20, Math.floor(lowerText.length / 5));
}
