// The calendar overlay: the daily notes' month grid and, with events on, the month, week and
// day views of the desktop's calendar events with the permission banner.
import { useEffect, useRef, useState } from "react";

import { type CalendarMode, dailyNoteDays, stepCursor, useRangeEvents, visibleDays, visibleRange } from "@/lib/calendar";
import { useI18n } from "@/lib/i18n";
import type { PermissionStatus } from "@/lib/permissions";
import { PermissionNotice } from "@/components/permissions";

import { LOCALES, rangeLabel } from "./labels";
import { MonthGrid } from "./MonthGrid";
import { TimeGrid } from "./TimeGrid";

import "./calendar.css";

export interface DailyCalendarProps {
  notes: readonly { relPath: string }[];
  onOpenDate(date: Date): void;
  onClose(): void;
  eventsEnabled?: boolean;
  permissionStatus?: PermissionStatus;
  onRequestPermission?(): void;
  onOpenPermissionSettings?(): void;
}

const MODES: readonly CalendarMode[] = ["month", "week", "day"];

export function DailyCalendar({
  notes,
  onOpenDate,
  onClose,
  eventsEnabled = false,
  permissionStatus,
  onRequestPermission,
  onOpenPermissionSettings,
}: DailyCalendarProps) {
  const { t, lang } = useI18n();
  const [modeState, setMode] = useState<CalendarMode>("month");
  const [cursor, setCursor] = useState(() => new Date());
  const [today] = useState(() => new Date());
  const panel = useRef<HTMLDivElement>(null);
  const mode = eventsEnabled ? modeState : "month";
  const range = visibleRange(mode, cursor);
  const query = useRangeEvents(eventsEnabled, range.start, range.end);
  const events = eventsEnabled ? (query.data ?? []) : [];
  const noteDays = dailyNoteDays(notes);

  useEffect(() => {
    const down = (e: MouseEvent) => {
      if (panel.current && e.target instanceof Node && !panel.current.contains(e.target)) onClose();
    };
    document.addEventListener("mousedown", down);
    return () => document.removeEventListener("mousedown", down);
  }, [onClose]);

  const showBanner =
    eventsEnabled &&
    permissionStatus !== undefined &&
    permissionStatus !== "authorized" &&
    (query.isError || permissionStatus !== "notDetermined" || (query.isSuccess && query.data.length === 0));

  const openDay = (date: Date) => {
    setMode("day");
    setCursor(date);
  };

  return (
    <div
      className="orv-cal"
      role="dialog"
      aria-label={t(eventsEnabled ? "calendar.heading" : "workspace.rail.calendar")}
      data-mode={mode}
      ref={panel}
    >
      <div className="orv-cal__head">
        <h2 className="orv-cal__heading">{t(eventsEnabled ? "calendar.heading" : "workspace.rail.calendar")}</h2>
        {eventsEnabled ? (
          <div className="orv-cal__modes" role="tablist">
            {MODES.map((m) => (
              <button
                key={m}
                type="button"
                role="tab"
                aria-selected={m === mode}
                className={`orv-cal__mode${m === mode ? " orv-cal__mode--active" : ""}`}
                onClick={() => setMode(m)}
              >
                {t(`calendar.mode.${m}`)}
              </button>
            ))}
          </div>
        ) : null}
        <div className="orv-cal__nav">
          <button type="button" onClick={() => setCursor(stepCursor(mode, cursor, -1))} title={t("calendar.prev")} aria-label={t("calendar.prev")}>
            ‹
          </button>
          <button type="button" onClick={() => setCursor(new Date())}>
            {t("calendar.today")}
          </button>
          <button type="button" onClick={() => setCursor(stepCursor(mode, cursor, 1))} title={t("calendar.next")} aria-label={t("calendar.next")}>
            ›
          </button>
          <span className="orv-cal__label">{rangeLabel(mode, cursor, LOCALES[lang])}</span>
        </div>
        <button type="button" className="orv-cal__close" onClick={onClose} title={t("common.close")} aria-label={t("common.close")}>
          ×
        </button>
      </div>
      {showBanner && permissionStatus ? (
        <PermissionNotice
          feature="calendar"
          variant="banner"
          status={permissionStatus}
          onRequest={onRequestPermission}
          onOpenSettings={onOpenPermissionSettings}
        />
      ) : null}
      {mode === "month" ? (
        <MonthGrid cursor={cursor} today={today} events={events} noteDays={noteDays} onOpenDate={onOpenDate} onOpenDay={openDay} />
      ) : (
        <TimeGrid days={visibleDays(mode, cursor)} today={today} events={events} onOpenDate={onOpenDate} />
      )}
    </div>
  );
}
