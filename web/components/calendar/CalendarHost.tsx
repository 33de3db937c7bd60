// The calendar overlay in the window's body: "daily" from the rail (asks for calendar access
// once, shows no events), "events" from the today chip and calendar links (the desktop's events,
// the permission read again on focus and visibility).
import { useQueryClient } from "@tanstack/react-query";
import { useCallback, useEffect } from "react";

import { calendarKeys, closeCalendar, useCalendarOverlay } from "@/lib/calendar";
import { usePermission } from "@/lib/permissions";
import { openDailyNote, useNoteList, type BodyPanelProps } from "@/lib/workspace";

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
      openDailyNote(
        root,
        date,
        (notes ?? []).map((n) => n.relPath),
      );
    },
    [root, notes],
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
