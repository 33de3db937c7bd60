// When the mirrors send: a signature per root of what was last sent, a wait after the last change,
// and runs that stop before their next step once a newer change has come. Failures are dropped:
// the signature then stays unsent, so the next change tries again.

export const MIRROR_DELAY_MS = 1_500;

/** Answers true once a newer change has superseded the run. */
export type Cancelled = () => boolean;

export interface MirrorScheduler {
  /** The signature last sent for a root. */
  sent(root: string): string | undefined;
  markSent(root: string, signature: string): void;
  /** Forgets what was sent for a root: its next change sends again. */
  forget(root: string): void;
  /**
   * Starts the wait for `root` with `signature`, superseding any pending wait or run; when it ends,
   * `run` sends and the signature is kept as sent, unless a newer change came meanwhile.
   */
  schedule(root: string, signature: string, run: (cancelled: Cancelled) => Promise<void>): void;
  /** Supersedes whatever is pending. */
  cancel(): void;
}

export function createMirrorScheduler(delayMs = MIRROR_DELAY_MS): MirrorScheduler {
  const sent = new Map<string, string>();
  let generation = 0;
  let timer: ReturnType<typeof setTimeout> | null = null;
  const cancel = () => {
    generation++;
    if (timer !== null) clearTimeout(timer);
    timer = null;
  };
  return {
    sent: (root) => sent.get(root),
    markSent: (root, signature) => void sent.set(root, signature),
    forget: (root) => void sent.delete(root),
    schedule(root, signature, run) {
      cancel();
      const mine = generation;
      const cancelled = () => mine !== generation;
      timer = setTimeout(() => {
        timer = null;
        run(cancelled).then(
          () => {
            if (!cancelled()) sent.set(root, signature);
          },
          () => {},
        );
      }, delayMs);
    },
    cancel,
  };
}
