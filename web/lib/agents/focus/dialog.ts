// The plan dialog's one open request: whoever wants a plan shown (a focus item, an inbox card, a
// review) hands in what the dialog shows and does; the window's one dialog view draws it.
import { useSyncExternalStore } from "react";

import type { FocusPlan, PlanChoice } from "./plan";

export interface PlanDialogRequest {
  /** The dialog's title; the focus plan's "Ready to run" when absent. */
  title?: string;
  /** One line naming what the plan is about. */
  basis: string;
  /** Asks for the candidates and questions (called again by "Suggest again"). */
  load(instruction: string): Promise<FocusPlan>;
  /** Why running is not possible here, as a dictionary key or text; null when it is. */
  refusal?(): string | null;
  /** Runs the choice; answers null on success, else the message to show. */
  run(choice: PlanChoice): Promise<string | null>;
  /** A plan already made (no first load). */
  initial?: FocusPlan;
}

let current: PlanDialogRequest | null = null;
const watchers = new Set<() => void>();
const notify = () => [...watchers].forEach((w) => w());
const subscribe = (l: () => void) => {
  watchers.add(l);
  return () => void watchers.delete(l);
};

/** Opens the plan dialog with `request` (replacing one that is open). */
export function openPlanDialog(request: PlanDialogRequest): void {
  current = request;
  notify();
}

export function closePlanDialog(): void {
  current = null;
  notify();
}

export const planDialogRequest = () => current;
export const usePlanDialogRequest = () =>
  useSyncExternalStore(
    subscribe,
    () => current,
    () => null,
  );
