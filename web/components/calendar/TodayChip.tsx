// The status bar's today chip: how many events today holds ("–" when they cannot be read);
// a click opens them in the calendar. The chip never asks for calendar access itself: it reads the
// events only once access is granted (the calendar's own views ask), so that no question pops up
// from the status bar.
import { useQuery } from "@tanstack/react-query";

import { calendarKeys, currentCalendarClient, openCalendar, todayCount, useUpcomingEvents } from "@/lib/calendar";
import { useI18n } from "@/lib/i18n";
import type { StatusBarContext, StatusChipProps, StatusItem } from "@/lib/workspace";
import { StatusChip } from "@/components/workspace";

export interface TodayData {
  count: number | null;
}

function useTodayData(ctx: StatusBarContext): TodayData | null {
  const access = useQuery({
    queryKey: [...calendarKeys.all, "status"],
    queryFn: () => currentCalendarClient().authorizationStatus(),
    enabled: ctx.isDesktop,
    retry: false,
    refetchOnWindowFocus: false,
    refetchInterval: 300_000,
  });
  const granted = access.data === "authorized";
  const query = useUpcomingEvents(ctx.isDesktop && granted, 1, 300_000);
  if (!ctx.isDesktop) return null;
  if (access.isError || (access.data !== undefined && !granted)) return { count: null };
  if (query.isError) return { count: null };
  if (!query.data) return null;
  return { count: todayCount(query.data, new Date(ctx.now)) };
}

function TodayChip({ data }: StatusChipProps<TodayData>) {
  const { t } = useI18n();
  const text = data.count === null ? "–" : String(data.count);
  return (
    <StatusChip
      className="orv-statusbar__calendar"
      title={data.count === null ? t("statusbar.calendar.loadError") : t("statusbar.calendar.title")}
      label={t("statusbar.calendar.aria", { count: text })}
      onClick={() => openCalendar("events")}
    >
      <svg viewBox="0 0 20 20" width="12" height="12" fill="none" stroke="currentColor" strokeWidth="1.6" aria-hidden="true">
        <rect x="3" y="4.5" width="14" height="12" rx="2" />
        <path d="M3 8.5h14M7 3v3M13 3v3" />
      </svg>
      <span data-testid="calendar-today-count">{text}</span>
    </StatusChip>
  );
}

export const calendarItem: StatusItem<TodayData> = {
  id: "calendar.today",
  side: "end",
  order: 20,
  useData: useTodayData,
  Chip: TodayChip,
};
