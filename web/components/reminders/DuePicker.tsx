"use client";
// The due date picker: a six-week month view from Sunday, with today and the chosen day marked;
// a day commits it, "Today" picks today, "Clear" (when a date is set) clears; Escape or a click on
// the backdrop cancels. It answers "YYYY-MM-DD", or "" for clear.
import { useState } from "react";

import { useEscapeClose } from "@/components/shared";
import { useI18n } from "@/lib/i18n";

const two = (n: number) => String(n).padStart(2, "0");
const dayText = (d: Date) => `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}`;

/** The 42 days of the month view of `year`/`month`, from the Sunday on or before the 1st. */
export function monthDays(year: number, month: number): Date[] {
  const first = new Date(year, month, 1);
  return Array.from({ length: 42 }, (_, i) => new Date(year, month, 1 - first.getDay() + i));
}

export interface DuePickerProps {
  /** The current due day "YYYY-MM-DD", or "". */
  value: string;
  onPick(day: string): void;
  onCancel(): void;
}

export function DuePicker({ value, onPick, onCancel }: DuePickerProps) {
  const { t } = useI18n();
  useEscapeClose(onCancel);
  const start = value ? new Date(`${value}T00:00:00`) : new Date();
  const [view, setView] = useState({ year: start.getFullYear(), month: start.getMonth() });
  const today = dayText(new Date());
  const shift = (n: number) => setView((v) => ({ year: new Date(v.year, v.month + n, 1).getFullYear(), month: new Date(v.year, v.month + n, 1).getMonth() }));
  const days = monthDays(view.year, view.month);
  const weekday = new Intl.DateTimeFormat(undefined, { weekday: "narrow" });
  return (
    <div className="orv-todo__pickerBackdrop" onMouseDown={(e) => e.target === e.currentTarget && onCancel()}>
      <div className="orv-todo__picker" role="dialog" aria-label={t("todo.due.aria")}>
        <div className="orv-todo__pickerHead">
          <button type="button" aria-label={t("calendar.prev")} onClick={() => shift(-1)}>
            ‹
          </button>
          <span>{new Date(view.year, view.month, 1).toLocaleDateString(undefined, { month: "long", year: "numeric" })}</span>
          <button type="button" aria-label={t("calendar.next")} onClick={() => shift(1)}>
            ›
          </button>
        </div>
        <div className="orv-todo__pickerGrid">
          {days.slice(0, 7).map((d) => (
            <span key={`w${d.getDay()}`} className="orv-todo__muted">
              {weekday.format(d)}
            </span>
          ))}
          {days.map((d) => {
            const text = dayText(d);
            const cls = ["orv-todo__day", d.getMonth() !== view.month && "orv-todo__day--out", text === today && "orv-todo__day--today", text === value && "orv-todo__day--selected"];
            return (
              <button key={text} type="button" data-day={text} className={cls.filter(Boolean).join(" ")} onClick={() => onPick(text)}>
                {d.getDate()}
              </button>
            );
          })}
        </div>
        <div className="orv-todo__pickerFoot">
          <button type="button" onClick={() => onPick(today)}>
            {t("calendar.today")}
          </button>
          {value ? (
            <button type="button" onClick={() => onPick("")}>
              {t("todo.due.clear")}
            </button>
          ) : null}
        </div>
      </div>
    </div>
  );
}
