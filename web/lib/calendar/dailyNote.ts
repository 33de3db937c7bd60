// The writer of a day's daily note, handed in by whoever can write it (the AI services' CLI
// agent). The calendar's daily-note opening of today asks it first, as does any other opening of
// today's note through `openDailyNoteOf` (the agent inbox's "create-daily" action).
import { dailyNotePath, openDailyNote, openDocument } from "@/lib/workspace";

export interface DailyNoteWritten {
  /** False: nothing ran (the caller opens the note the plain way). */
  ran: boolean;
  /** The note written, relative to the root (absent when the run failed). */
  relPath?: string;
}

/** Writes today's daily note of a workspace; never rejects. */
export type DailyNoteWriter = (root: string) => Promise<DailyNoteWritten>;

let writer: DailyNoteWriter | null = null;

/** Installs the writer; answers the function that takes it back. */
export function provideDailyNoteWriter(next: DailyNoteWriter): () => void {
  writer = next;
  return () => {
    if (writer === next) writer = null;
  };
}

/** The installed writer, or null. */
export const dailyNoteWriter = (): DailyNoteWriter | null => writer;

/**
 * Opens the daily note of `date`: today's through the installed writer first (a note it wrote is
 * opened once `refresh` has read the note list again; without a run, the plain way), any other
 * day's, or today's without a writer, the plain way (the note, else a new draft).
 */
export async function openDailyNoteOf(
  root: string,
  date: Date,
  notePaths: readonly string[],
  refresh: () => Promise<readonly string[]> = async () => notePaths,
): Promise<void> {
  const write = writer;
  if (!write || date.toDateString() !== new Date().toDateString()) {
    openDailyNote(root, date, notePaths);
    return;
  }
  const written = await write(root);
  if (!written.ran) openDailyNote(root, date, notePaths);
  else if (written.relPath) {
    const listed = await refresh().catch(() => notePaths);
    // the day's note as the plain way opens it (a draft when the agent left none); any other note as it is
    if (listed.includes(written.relPath) || written.relPath !== dailyNotePath(date)) openDocument({ root, relPath: written.relPath });
    else openDailyNote(root, date, listed);
  }
}
