// The status bar's today chip: how many events today holds ("–" when they cannot be read);
// a click opens them in the calendar.
import { openCalendar, todayCount, useUpcomingEvents } from "@/lib/calendar";
import { useI18n } from "@/lib/i18n";
import type { StatusBarContext, StatusChipProps, StatusItem } from "@/lib/workspace";
import { StatusChip } from "@/components/workspace";

export interface TodayData {
  count: number | null;
}

function useTodayData(ctx: StatusBarContext): TodayData | null {
  const query = useUpcomingEvents(ctx.isDesktop, 1, 300_000);
  if (!ctx.isDesktop) return null;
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
