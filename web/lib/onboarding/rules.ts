// When the getting-started panel opens by itself, and how long its activity-bar button stays.
import type { OnboardingRecord } from "./record";

export interface OnboardingState {
  record: OnboardingRecord;
  aiConfigured: boolean;
  hasGoal: boolean;
}

/** On opening a workspace: not dismissed, and neither AI configured nor any goal. */
export function opensOnArrival({ record, aiConfigured, hasGoal }: OnboardingState): boolean {
  return !record.dismissed && !aiConfigured && !hasGoal;
}

/** Onboarding is complete once dismissed, or once AI is configured and a goal is set. */
export function onboardingComplete({ record, aiConfigured, hasGoal }: OnboardingState): boolean {
  return record.dismissed || (aiConfigured && hasGoal);
}

/** The activity bar offers "getting started" while the panel is open or onboarding is not complete. */
export function showsOnboardingButton(state: OnboardingState & { open: boolean }): boolean {
  return state.open || !onboardingComplete(state);
}
