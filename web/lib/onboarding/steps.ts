// The four steps of getting started, their checks, and the progress read from the checks'
// results. A check that does not apply here (null) is left out of its step.
import type { TeamMember } from "@/lib/agents";
import { teamReady } from "@/lib/agents";
import { type WorkspaceInfo, isBlankInfo } from "@/lib/workspace";

export const ONBOARDING_STEPS = [
  { id: "compose", checks: ["folders", "info"] },
  { id: "organize", checks: ["team", "schema"] },
  { id: "ai", checks: ["provider"] },
  { id: "goal", checks: ["goal"] },
] as const;

export type StepId = (typeof ONBOARDING_STEPS)[number]["id"];
export type CheckKey = (typeof ONBOARDING_STEPS)[number]["checks"][number];

/** Per check: done, not done, or null where it does not apply. */
export type CheckResults = Record<CheckKey, boolean | null>;

export interface StepProgress {
  id: StepId;
  done: boolean;
  current: boolean;
  /** The applicable checks of the step with their results. */
  checks: Partial<Record<CheckKey, boolean>>;
}

export interface OnboardingProgress {
  steps: StepProgress[];
  /** The first step not done; null when finished. */
  current: StepId | null;
  finished: boolean;
  completed: number;
  total: number;
}

export function onboardingProgress(results: CheckResults): OnboardingProgress {
  const done = ONBOARDING_STEPS.map((step) => step.checks.every((c) => results[c] !== false));
  const currentAt = done.indexOf(false);
  const steps = ONBOARDING_STEPS.map((step, i): StepProgress => {
    const checks: Partial<Record<CheckKey, boolean>> = {};
    for (const c of step.checks) if (results[c] != null) checks[c] = results[c];
    return { id: step.id, done: done[i], current: i === currentAt, checks };
  });
  const completed = done.filter(Boolean).length;
  return {
    steps,
    current: currentAt < 0 ? null : ONBOARDING_STEPS[currentAt].id,
    finished: currentAt < 0,
    completed,
    total: ONBOARDING_STEPS.length,
  };
}

/** What the checks read of the workspace. */
export interface OnboardingFacts {
  /** Folders joined to the workspace besides the main folder. */
  joinedFolders: number;
  info: WorkspaceInfo;
  team: readonly TeamMember[];
  /** The ontology's object types; null where there is no ontology to ask (outside the desktop). */
  objectTypes: number | null;
  aiConfigured: boolean;
  goals: number;
}

export function onboardingChecks(facts: OnboardingFacts): CheckResults {
  return {
    folders: facts.joinedFolders > 0,
    info: !isBlankInfo(facts.info),
    team: teamReady(facts.team),
    schema: facts.objectTypes == null ? null : facts.objectTypes > 0,
    provider: facts.aiConfigured,
    goal: facts.goals > 0,
  };
}
