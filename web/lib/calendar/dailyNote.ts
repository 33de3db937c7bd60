// The writer of a day's daily note, handed in by whoever can write it (the AI services' CLI
// agent). The calendar's daily-note opening of today asks it first.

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
