// What the focus agenda needs from parts of the application it cannot reach: the AI call settings
// of a workspace's chosen profile (credentials loaded), whether a CLI agent can run a task there,
// and the queue that starts a confirmed task. The AI services provide it; until then the agenda
// runs without a model and no plan can be run.
import type { ModelCallSettings } from "@/lib/ai";

export interface FocusHost {
  /** The workspace's chosen AI profile's call settings; null without one. */
  callSettings(root: string): Promise<ModelCallSettings | null>;
  /** Whether a background task can run in this workspace (the desktop with a CLI profile). */
  canRunTasks(root: string): boolean;
  /** Queues a proposed task to start as soon as no other proposed task runs. */
  queueTask(root: string, taskId: string): void;
  /** Opens the settings (the AI tab unless another is named). */
  openSettings?(tab?: string): void;
}

let host: FocusHost | null = null;

/** Installs the host; answers the function that takes it back. */
export function provideFocusHost(next: FocusHost): () => void {
  host = next;
  return () => {
    if (host === next) host = null;
  };
}

export const focusHost = (): FocusHost | null => host;
