// What the page menu of the document tools says about a note: its word count and when it was
// last edited.

/** The white-space separated words of a note's body. */
export function wordCount(body: string | null | undefined): number {
  return (body ?? "").split(/\s+/).filter((w) => w !== "").length;
}

/** The dictionary key of the word-count line for `count` words. */
export function wordCountKey(count: number): "pagemenu.wordCount.one" | "pagemenu.wordCount.other" {
  return count === 1 ? "pagemenu.wordCount.one" : "pagemenu.wordCount.other";
}

/**
 * An updated time in the short local form (short month, day, year, hour and minute) of the
 * language `lang`; null when `updated` is not a time.
 */
export function editedWhen(updated: string | null | undefined, lang: string): string | null {
  if (!updated) return null;
  const ms = Date.parse(updated);
  if (Number.isNaN(ms)) return null;
  return new Intl.DateTimeFormat(lang, { month: "short", day: "numeric", year: "numeric", hour: "numeric", minute: "2-digit" }).format(ms);
}
