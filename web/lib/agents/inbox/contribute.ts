// What the inbox registers: for every workspace that opens, the synchronisation of its file and,
// once the file has been read, one analysis when the last one is more than six hours old.
import { registerWorkspaceSync } from "@/lib/workspace";

import { runInbox } from "./service";
import { readInbox, shouldAutoRun, startInboxSync } from "./store";

/** Starts the inbox of an opened workspace; answers its stop. */
export function startInbox(root: string): () => void {
  const sync = startInboxSync(root);
  let stopped = false;
  void sync.ready
    .then(() => {
      if (!stopped && shouldAutoRun(readInbox(root))) return runInbox(root);
    })
    .catch(() => undefined);
  return () => {
    stopped = true;
    sync.stop();
  };
}

/** Registers the inbox's start for every workspace that opens; answers the function that takes it back. */
export function contributeInbox(): () => void {
  return registerWorkspaceSync(startInbox);
}
