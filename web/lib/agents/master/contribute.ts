// What the master agent registers: the synchronisation of its memory file.
import { registerWorkspaceSync } from "@/lib/workspace";

import { startMemorySync } from "./memory";

/** Registers the memory's file sync for every workspace that opens; answers the function that takes it back. */
export function contributeMaster(): () => void {
  return registerWorkspaceSync((root) => {
    const sync = startMemorySync(root);
    return () => sync.stop();
  });
}
