// The reminders' review callback: the AI services offer the review of one reminder here, and the
// to-do rows show their review action while one is offered.
import { useSyncExternalStore } from "react";

import type { Reminder } from "./client";

export type ReminderReview = (reminder: Reminder) => void;

let review: ReminderReview | null = null;
const watchers = new Set<() => void>();

/** Offers the review of a reminder; answers the function that takes it back. */
export function provideReminderReview(next: ReminderReview): () => void {
  review = next;
  watchers.forEach((w) => w());
  return () => {
    if (review !== next) return;
    review = null;
    watchers.forEach((w) => w());
  };
}

const subscribe = (w: () => void) => {
  watchers.add(w);
  return () => void watchers.delete(w);
};
const current = () => review;

export function useReminderReview(): ReminderReview | null {
  return useSyncExternalStore(subscribe, current, current);
}
