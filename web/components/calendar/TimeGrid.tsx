// The week and day views: a column per day with its header, the all-day row, and the 24-hour
// grid (44 px an hour, scrolled to 330 px on opening) with today's current-time line.
import { useEffect, useLayoutEffect, useRef, useState } from "react";

import { boxGeometry, type CalendarEvent, dateKey, eventColor, eventsOfDay, HOUR_PX, layoutTimed } from "@/lib/calendar";
import { useI18n } from "@/lib/i18n";

import { LOCALES, timeLabel } from "./labels";

export interface TimeGridProps {
  days: readonly Date[];
  today: Date;
  events: readonly CalendarEvent[];
  onOpenDate(date: Date): void;
}

const SCROLL_TOP = 330;

function useNow(): Date {
  const [now, setNow] = useState(() => new Date());
  useEffect(() => {
    const timer = setInterval(() => setNow(new Date()), 60_000);
    return () => clearInterval(timer);
  }, []);
  return now;
}

function useWidth<T extends HTMLElement>() {
  const ref = useRef<T>(null);
  const [width, setWidth] = useState(0);
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    const measure = () => setWidth(el.clientWidth);
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    observer.observe(el);
    return () => observer.disconnect();
  }, []);
  return { ref, width };
}

export function TimeGrid({ days, today, events, onOpenDate }: TimeGridProps) {
  const { t, lang } = useI18n();
  const locale = LOCALES[lang];
  const now = useNow();
  const scroller = useRef<HTMLDivElement>(null);
  const column = useWidth<HTMLDivElement>();
  const todayKey = dateKey(today);
  const weekday = new Intl.DateTimeFormat(locale, { weekday: "short" });
  useLayoutEffect(() => {
    if (scroller.current) scroller.current.scrollTop = SCROLL_TOP;
  }, []);
  return (
    <div className="orv-cal__timeview" data-days={days.length}>
      <div className="orv-cal__colheads">
        <div className="orv-cal__gutter" />
        {days.map((day) => (
          <button
            key={dateKey(day)}
            type="button"
            className={`orv-cal__colhead${dateKey(day) === todayKey ? " orv-cal__colhead--today" : ""}`}
            title={t("calendar.openDaily")}
            onClick={() => onOpenDate(day)}
          >
            <span>{weekday.format(day)}</span> <span className="orv-cal__colday">{day.getDate()}</span>
          </button>
        ))}
      </div>
      <div className="orv-cal__alldayrow">
        <div className="orv-cal__gutter">{t("calendar.allDay")}</div>
        {days.map((day) => (
          <div key={dateKey(day)} className="orv-cal__allday">
            {eventsOfDay(events, day).allDay.map((ev) => (
              <div key={ev.id} className="orv-cal__chip orv-cal__chip--allday" style={{ background: eventColor(ev.calendarName) }} title={ev.title}>
                {ev.title || t("calendar.event.untitled")}
              </div>
            ))}
          </div>
        ))}
      </div>
      <div className="orv-cal__scroller" ref={scroller}>
        <div className="orv-cal__hours" style={{ height: 24 * HOUR_PX }}>
          <div className="orv-cal__gutter">
            {Array.from({ length: 24 }, (_, h) => (
              <div key={h} className="orv-cal__hour" style={{ top: h * HOUR_PX }}>
                {h === 0 ? "" : `${h}:00`}
              </div>
            ))}
          </div>
          {days.map((day, i) => {
            const key = dateKey(day);
            const boxes = layoutTimed(eventsOfDay(events, day).timed, day);
            const nowTop = ((now.getHours() * 60 + now.getMinutes()) * HOUR_PX) / 60;
            return (
              <div key={key} className="orv-cal__daycol" data-date={key} ref={i === 0 ? column.ref : undefined}>
                {boxes.map((box) => {
                  const g = boxGeometry(box, column.width);
                  const ev = box.event;
                  const title = ev.title || t("calendar.event.untitled");
                  return (
                    <div
                      key={ev.id}
                      className="orv-cal__event"
                      data-column={box.column}
                      data-columns={box.columns}
                      style={{ top: box.top, height: box.height, left: g.left, width: g.width, borderColor: eventColor(ev.calendarName) }}
                      title={ev.location ? `${title} · ${ev.location}` : title}
                    >
                      <div className="orv-cal__eventtitle">{title}</div>
                      <div className="orv-cal__eventtime">
                        {timeLabel(ev.startIso, locale)}–{timeLabel(ev.endIso, locale)}
                      </div>
                    </div>
                  );
                })}
                {key === dateKey(now) ? <div className="orv-cal__nowline" style={{ top: nowTop }} /> : null}
              </div>
            );
          })}
        </div>
      </div>
    </div>
  );
}
