/** Titles and names of notes: clean titles, note stems and the candidate paths of a new note. */

const UNSAFE_IN_NAME = /[\\/:*?"<>|]/g;
const FINAL_MD = /\.md$/i;

/** A title that is safe as a file name; "Untitled" when nothing is left. */
export function cleanTitle(text: string): string {
  const cleaned = text.trim().replace(UNSAFE_IN_NAME, "").replace(/\s+/g, " ").trim();
  return cleaned === "" ? "Untitled" : cleaned;
}

/** The last segment of a '/'-separated path without a final ".md" (any case). */
export function noteStem(relPath: string): string {
  return relPath.slice(relPath.lastIndexOf("/") + 1).replace(FINAL_MD, "");
}

/**
 * The folder that receives a new note given under a parent: a parent note (A/B.md) keeps its
 * sub-pages in the folder A/B. An empty or missing parent is the workspace root ("").
 */
export function noteFolder(parent: string | null | undefined): string {
  return (parent ?? "").replace(FINAL_MD, "").replace(/\/+$/, "");
}

/** The n-th name of a numbered series: the stem itself for the first, then "stem 2", "stem 3", … */
export function numberedStem(stem: string, n: number): string {
  return n <= 1 ? stem : `${stem} ${n}`;
}

/**
 * The n-th candidate path (from 1) of a new note titled `title` under `parent`:
 * F/T.md, then F/T 2.md, F/T 3.md and so on, T being the clean title. How far the series runs and
 * what counts as a clash is the storage back end's business.
 */
export function noteCandidatePath(parent: string | null | undefined, title: string, n: number): string {
  const folder = noteFolder(parent);
  const file = `${numberedStem(cleanTitle(title), n)}.md`;
  return folder === "" ? file : `${folder}/${file}`;
}
