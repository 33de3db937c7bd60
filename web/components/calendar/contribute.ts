// What the calendar contributes to the frame: the rail's daily-notes button, the overlay in the
// window's body, the status bar's today chip and the window's store-change refresh.
import { createElement } from "react";

import { calendarOverlay, closeCalendar, openCalendar, useCalendarOverlay } from "@/lib/calendar";
import { registerActivityEntry, registerBodyPanel, registerFrameService, registerStatusItem } from "@/lib/workspace";

import { CalendarHost } from "./CalendarHost";
import { RemindersRefresh } from "./RemindersRefresh";
import { calendarItem } from "./TodayChip";

function CalendarIcon() {
  return createElement(
    "g",
    null,
    createElement("rect", { x: 3, y: 4.5, width: 14, height: 12, rx: 2 }),
    createElement("path", { d: "M3 8.5h14M7 3v3M13 3v3" }),
  );
}

const useOpen = () => useCalendarOverlay() !== "closed";

/** Registers the calendar's contributions; answers the function that takes them out again. */
export function contributeCalendar(): () => void {
  const undo = [
    registerActivityEntry({
      id: "calendar",
      group: "rail",
      order: 40,
      labelKey: "workspace.rail.calendar",
      railLabelKey: "settings.rail.calendar",
      Icon: CalendarIcon,
      useActive: useOpen,
      run: () => (calendarOverlay() === "closed" ? openCalendar("daily") : closeCalendar()),
    }),
    registerBodyPanel({ id: "calendar", order: 70, component: CalendarHost }),
    registerStatusItem(calendarItem),
    registerFrameService({ id: "reminders.changed", component: RemindersRefresh }),
  ];
  return () => undo.forEach((u) => u());
}
