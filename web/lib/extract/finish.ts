// What every extraction route's text goes through last.

/** The most characters an extraction returns. */
export const MAX_TEXT = 200_000;

/** Line breaks as LF, at most one blank line in a row, trimmed, and cut to MAX_TEXT characters. */
export function finishText(text: string): string {
  return text
    .replace(/\r\n?/g, "\n")
    .replace(/\n{3,}/g, "\n\n")
    .trim()
    .slice(0, MAX_TEXT);
}
