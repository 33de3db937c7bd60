"use client";
// The body panels that hold the open share dialog and the share manager.
import { closeShareDialog, setShareManagerOpen, useShareDialog, useShareManagerOpen } from "@/lib/shares";

import { ShareDialog } from "./ShareDialog";
import { ShareManager } from "./ShareManager";

export function ShareDialogHost() {
  const request = useShareDialog();
  return request ? <ShareDialog key={`${request.root}\u0000${request.relPath}`} request={request} onClose={closeShareDialog} /> : null;
}

export function ShareManagerHost() {
  return useShareManagerOpen() ? <ShareManager onClose={() => setShareManagerOpen(false)} /> : null;
}
