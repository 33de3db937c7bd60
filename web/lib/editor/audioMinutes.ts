// The action audio players in notes offer beside their player, when a feature provides one: it is
// handed the link as written and the note it is in.
export interface AudioLinkAction {
  /** The workspace root the note belongs to. */
  root: string;
  /** The note's path in that root. */
  notePath: string;
  /** The link's target as written in the note. */
  href: string;
}

let handler: ((link: AudioLinkAction) => void | Promise<unknown>) | null = null;

/** Provides the action; answers the function that takes it back. */
export function provideAudioMinutes(run: (link: AudioLinkAction) => void | Promise<unknown>): () => void {
  handler = run;
  return () => {
    if (handler === run) handler = null;
  };
}

export function audioMinutesAction(): ((link: AudioLinkAction) => void | Promise<unknown>) | null {
  return handler;
}
