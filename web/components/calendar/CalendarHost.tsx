// The calendar overlay in the window's body: "daily" from the rail (asks for calendar access
// once, shows no events), "events" from the today chip and calendar links (the desktop's events,
// the permission read again on focus and visibility). Today's daily note is first offered to the
// installed writer (a CLI agent on the desktop), then opened once written; without a run it opens
// the plain way.
import { useQueryClient } from "@tanstack/react-query";
import { useCallback, useEffect } from "react";

import { calendarKeys, closeCalendar, openDailyNoteOf, useCalendarOverlay } from "@/lib/calendar";
import { usePermission } from "@/lib/permissions";
import { getWorkspaceApi, invalidateListings, useNoteList, type BodyPanelProps } from "@/lib/workspace";

import { DailyCalendar } from "./DailyCalendar";

export function CalendarHost({ root, isDesktop }: BodyPanelProps) {
  const overlay = useCalendarOverlay();
  const queryClient = useQueryClient();
  const permission = usePermission("calendar");
  const notes = useNoteList(root).data;
  const eventsEnabled = isDesktop && overlay === "events";
  const { refresh, request } = permission;

  const invalidateWhenAuthorized = useCallback(
    (status: string) => {
      if (status === "authorized") void queryClient.invalidateQueries({ queryKey: calendarKeys.all });
    },
    [queryClient],
  );

  useEffect(() => {
    if (overlay === "daily") void request().then(invalidateWhenAuthorized);
  }, [overlay, request, invalidateWhenAuthorized]);

  useEffect(() => {
    if (!eventsEnabled) return;
    const again = () => {
      if (document.visibilityState === "visible") void refresh().then(invalidateWhenAuthorized);
    };
    again();
    window.addEventListener("focus", again);
    document.addEventListener("visibilitychange", again);
    return () => {
      window.removeEventListener("focus", again);
      document.removeEventListener("visibilitychange", again);
    };
  }, [eventsEnabled, refresh, invalidateWhenAuthorized]);

  const onOpenDate = useCallback(
    (date: Date) => {
      closeCalendar();
      const refresh = async () => {
        await invalidateListings(queryClient, root).catch(() => undefined);
        return (await getWorkspaceApi(root).listNotes()).map((n) => n.relPath);
      };
      void openDailyNoteOf(
        root,
        date,
        (notes ?? []).map((n) => n.relPath),
        refresh,
      ).catch(() => undefined);
    },
    [root, notes, queryClient],
  );

  if (overlay === "closed") return null;
  return (
    <DailyCalendar
      notes={notes ?? []}
      onOpenDate={onOpenDate}
      onClose={closeCalendar}
      eventsEnabled={eventsEnabled}
      permissionStatus={permission.status}
      onRequestPermission={() => void request().then(invalidateWhenAuthorized)}
      onOpenPermissionSettings={() => void permission.openSettings()}
    />
  );
}
