"use client";

import { useEffect } from "react";

import { sessionRegistry, terminalClient } from "@/lib/terminal";

// The time this page's scripts were loaded: sessions this window still owns from before are older.
const LOADED_AT = Date.now();
let pruned = false;

/**
 * Once per page load, ends the sessions this window still owns from before a reload and that the
 * registry no longer names. Renders nothing.
 */
export function PruneAtStart() {
  useEffect(() => {
    if (pruned) return;
    pruned = true;
    void terminalClient.prune(LOADED_AT, sessionRegistry.ids()).catch(() => 0);
  }, []);
  return null;
}
