// The research a new to-do's directive asks for, handed in by whoever can run it (the AI
// services); the to-do panel offers it only once it is there.
import type { ResearchDirective } from "./rules";

export type ReminderResearchRequest = ResearchDirective & { reminderId: string };

/** Starts the research of a created reminder; never throws (it reports on its own). */
export type ReminderResearch = (root: string, request: ReminderResearchRequest) => void;

let research: ReminderResearch | null = null;

/** Installs the research; answers the function that takes it back. */
export function provideReminderResearch(next: ReminderResearch): () => void {
  research = next;
  return () => {
    if (research === next) research = null;
  };
}

/** The installed research, or null. */
export const reminderResearch = (): ReminderResearch | null => research;
