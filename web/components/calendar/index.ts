// The calendar views' public face.
export { contributeCalendar } from "./contribute";
export { DailyCalendar, type DailyCalendarProps } from "./DailyCalendar";
export { calendarItem } from "./TodayChip";
