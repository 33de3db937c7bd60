// What the to-do rows offer beside their own actions: the AI services hand in the review of one
// reminder and its run as an agent task, and the rows show each action while it is offered.
import { useSyncExternalStore } from "react";

import type { Reminder } from "./client";

export type ReminderAction = (reminder: Reminder) => void;
export type ReminderReview = ReminderAction;

function offered() {
  let action: ReminderAction | null = null;
  const watchers = new Set<() => void>();
  const subscribe = (w: () => void) => {
    watchers.add(w);
    return () => void watchers.delete(w);
  };
  const current = () => action;
  return {
    /** Offers the action; answers the function that takes it back. */
    provide(next: ReminderAction): () => void {
      action = next;
      watchers.forEach((w) => w());
      return () => {
        if (action !== next) return;
        action = null;
        watchers.forEach((w) => w());
      };
    },
    use: (): ReminderAction | null => useSyncExternalStore(subscribe, current, current),
  };
}

const review = offered();
const run = offered();

export const provideReminderReview = review.provide;
export const useReminderReview = review.use;
/** "Run with an agent": the reminder handed to the agent hub as a task. */
export const provideReminderRun = run.provide;
export const useReminderRun = run.use;
