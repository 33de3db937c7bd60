// Whether the calendar overlay is open, and in which mode: "daily" (the daily notes' month
// grid, from the rail) or "events" (the calendar's events, from the today chip and links).
import { useSyncExternalStore } from "react";

export type CalendarOverlay = "closed" | "daily" | "events";

let state: CalendarOverlay = "closed";
const listeners = new Set<() => void>();

export function calendarOverlay(): CalendarOverlay {
  return state;
}

function set(next: CalendarOverlay): void {
  if (next === state) return;
  state = next;
  for (const l of [...listeners]) l();
}

/** Opens the overlay in a mode (the agents' calendar links and the inbox action use "events"). */
export function openCalendar(mode: "daily" | "events"): void {
  set(mode);
}

export function closeCalendar(): void {
  set("closed");
}

export function subscribeCalendarOverlay(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function useCalendarOverlay(): CalendarOverlay {
  return useSyncExternalStore(subscribeCalendarOverlay, calendarOverlay, () => "closed" as const);
}
