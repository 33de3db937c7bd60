// The calendar's public face for the rest of the front end.
export {
  calendarClient,
  calendarDesktopOnly,
  readEvent,
  UPCOMING_MAX_DAYS,
  type CalendarClient,
  type CalendarEvent,
  type NewCalendarEvent,
} from "./client";
export { calendarOverlay, closeCalendar, openCalendar, subscribeCalendarOverlay, useCalendarOverlay, type CalendarOverlay } from "./overlay";
export { calendarKeys, currentCalendarClient, setCalendarClientForTests, useCreateEvent, useRangeEvents, useUpcomingEvents } from "./queries";
export * from "./rules";
export { dailyNoteWriter, openDailyNoteOf, provideDailyNoteWriter, type DailyNoteWriter, type DailyNoteWritten } from "./dailyNote";
