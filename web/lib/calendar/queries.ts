// The calendar's queries: upcoming events and the events of a range (fresh for 60 s, never
// retried, not fetched again on window focus), and the event creation, which refreshes them.
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";

import { calendarClient, type CalendarClient, type NewCalendarEvent } from "./client";

export const calendarKeys = {
  all: ["calendar"] as const,
  upcoming: (days: number) => ["calendar", "upcoming", days] as const,
  range: (start: string, end: string) => ["calendar", "range", start, end] as const,
};

const FRESH_MS = 60_000;

let client: CalendarClient = calendarClient;

/** Replaces the client the hooks call (tests); answers the function that puts it back. */
export function setCalendarClientForTests(fake: CalendarClient): () => void {
  const before = client;
  client = fake;
  return () => {
    client = before;
  };
}

export function currentCalendarClient(): CalendarClient {
  return client;
}

export function useUpcomingEvents(enabled: boolean, days = 14, refetchInterval?: number) {
  return useQuery({
    queryKey: calendarKeys.upcoming(days),
    queryFn: () => client.upcoming(days),
    enabled,
    staleTime: FRESH_MS,
    retry: false,
    refetchOnWindowFocus: false,
    refetchInterval: refetchInterval && refetchInterval > 0 ? refetchInterval : false,
  });
}

export function useRangeEvents(enabled: boolean, start: string, end: string) {
  return useQuery({
    queryKey: calendarKeys.range(start, end),
    queryFn: () => client.range(start, end),
    enabled: enabled && start !== "" && end !== "",
    staleTime: FRESH_MS,
    retry: false,
    refetchOnWindowFocus: false,
  });
}

export function useCreateEvent() {
  const queryClient = useQueryClient();
  return useMutation({
    mutationFn: (input: NewCalendarEvent) => client.create(input),
    retry: false,
    onSuccess: () => queryClient.invalidateQueries({ queryKey: calendarKeys.all }),
  });
}
