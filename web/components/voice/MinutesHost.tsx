"use client";
// The minutes dialog of the window, open on the recording the page menu or a note's audio link
// handed over; a saved document is opened in a tab.
import { useQueryClient } from "@tanstack/react-query";

import { openSettings } from "@/lib/settings";
import { closeMinutes, useMinutesTarget } from "@/lib/voice";
import { type BodyPanelProps, invalidateListings, openDocument } from "@/lib/workspace";

import { MinutesDialog } from "./MinutesDialog";

export function MinutesHost(_: BodyPanelProps) {
  const target = useMinutesTarget();
  const queryClient = useQueryClient();
  if (!target) return null;
  return (
    <MinutesDialog
      key={`${target.root}\u0000${target.audioRelPath}`}
      {...target}
      onClose={closeMinutes}
      onOpenSettings={() => {
        closeMinutes();
        openSettings("ai");
      }}
      onSaved={(path) => {
        closeMinutes();
        void invalidateListings(queryClient, target.root);
        openDocument({ root: target.root, relPath: path });
      }}
    />
  );
}
