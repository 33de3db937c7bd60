// The month view: the weekday header and 42 day cells with their daily-note dots and the day's
// chips, as many as the first cell has room for (measured, and again on every resize).
import { useLayoutEffect, useRef, useState } from "react";

import { type CalendarEvent, chipSplit, chipsThatFit, dateKey, eventColor, eventsOfDay, visibleDays } from "@/lib/calendar";
import { useI18n } from "@/lib/i18n";

import { dateLabel, LOCALES, timeLabel, weekdayNames } from "./labels";

export interface MonthGridProps {
  cursor: Date;
  today: Date;
  events: readonly CalendarEvent[];
  noteDays: ReadonlySet<string>;
  onOpenDate(date: Date): void;
  onOpenDay(date: Date): void;
}

function useChipFit() {
  const ref = useRef<HTMLDivElement>(null);
  const [fit, setFit] = useState(3);
  useLayoutEffect(() => {
    const cell = ref.current;
    if (!cell) return;
    const measure = () => {
      const style = getComputedStyle(cell);
      const head = cell.querySelector<HTMLElement>(".orv-cal__daynum");
      const pad = (parseFloat(style.paddingTop) || 0) + (parseFloat(style.paddingBottom) || 0);
      const gap = parseFloat(style.rowGap) || 0;
      if (cell.clientHeight > 0) setFit(chipsThatFit(cell.clientHeight, pad, head?.offsetHeight ?? 0, gap));
    };
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    observer.observe(cell);
    return () => observer.disconnect();
  }, []);
  return { ref, fit };
}

export function MonthGrid({ cursor, today, events, noteDays, onOpenDate, onOpenDay }: MonthGridProps) {
  const { t, lang } = useI18n();
  const locale = LOCALES[lang];
  const { ref, fit } = useChipFit();
  const days = visibleDays("month", cursor);
  const todayKey = dateKey(today);
  return (
    <div className="orv-cal__month">
      <div className="orv-cal__weekdays">
        {weekdayNames(locale).map((name) => (
          <div key={name} className="orv-cal__weekday">
            {name}
          </div>
        ))}
      </div>
      <div className="orv-cal__grid">
        {days.map((day, i) => {
          const key = dateKey(day);
          const items = eventsOfDay(events, day);
          const all = [...items.allDay, ...items.timed];
          const { shown, more } = chipSplit(all.length, fit);
          const hasNote = noteDays.has(key);
          const label = dateLabel(day, locale);
          const cls = ["orv-cal__cell", key === todayKey && "orv-cal__cell--today", day.getMonth() !== cursor.getMonth() && "orv-cal__cell--outside"]
            .filter(Boolean)
            .join(" ");
          return (
            <div
              key={key}
              ref={i === 0 ? ref : undefined}
              className={cls}
              data-date={key}
              role="button"
              tabIndex={0}
              title={t(hasNote ? "calendar.cell.open" : "calendar.cell.create", { date: label })}
              onClick={() => onOpenDate(day)}
              onKeyDown={(e) => {
                if (e.key === "Enter") onOpenDate(day);
              }}
            >
              <div className="orv-cal__daynum">
                {day.getDate()}
                {hasNote ? <span className="orv-cal__dot" aria-hidden="true" /> : null}
              </div>
              {all.slice(0, shown).map((ev) => {
                const timed = !items.allDay.includes(ev);
                const color = eventColor(ev.calendarName);
                return (
                  <button
                    key={ev.id}
                    type="button"
                    className={`orv-cal__chip${timed ? "" : " orv-cal__chip--allday"}`}
                    style={timed ? undefined : { background: color }}
                    title={ev.location ? `${ev.title} · ${ev.location}` : ev.title}
                    onClick={(e) => {
                      e.stopPropagation();
                      onOpenDay(day);
                    }}
                  >
                    {timed ? <span className="orv-cal__chipdot" style={{ background: color }} /> : null}
                    {timed ? <span className="orv-cal__chiptime">{timeLabel(ev.startIso, locale)}</span> : null}
                    <span className="orv-cal__chiptitle">{ev.title || t("calendar.event.untitled")}</span>
                  </button>
                );
              })}
              {more > 0 ? (
                <button
                  type="button"
                  className="orv-cal__more"
                  onClick={(e) => {
                    e.stopPropagation();
                    onOpenDay(day);
                  }}
                >
                  {t("calendar.moreEvents", { count: String(more) })}
                </button>
              ) : null}
            </div>
          );
        })}
      </div>
    </div>
  );
}
