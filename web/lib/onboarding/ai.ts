// What getting started needs of the workspace's AI settings, which the settings own: the selected
// profile, making sure the detected CLIs have profiles, choosing a CLI provider, and opening the
// settings. The owner provides it with `provideOnboardingAi`; until then AI reads as not set up
// and the panel offers no AI actions.
import { useEffect, useReducer, useSyncExternalStore } from "react";

import { isCliProvider, isUsableProfile, type CliProvider } from "@/lib/ai";

import type { CliAgents } from "./cli";

export { CLI_PROVIDERS, isCliProvider, type CliProvider } from "@/lib/ai";

export interface SelectedAiProfile {
  /** The provider id; "" when none is chosen. */
  provider: string;
  apiKey: string;
  /** The provider's label from the catalogue. */
  label: string;
}

export interface OnboardingAi {
  selectedProfile(root: string): SelectedAiProfile | null;
  /** Calls back whenever the root's AI settings change. */
  subscribe(root: string, onChange: () => void): () => void;
  /** The selected profile without provider takes the first detected CLI; the others get profiles of their own. */
  ensureCliAgentProfiles(root: string, detected: CliAgents): void;
  /** Sets the selected profile's provider, with an empty key and model. */
  setCliProvider(root: string, provider: CliProvider): void;
  /** Whether some profile can extract an ontology. */
  ontologyReady?(root: string): boolean;
  /** Opens the settings on their first tab. */
  openSettings?(): void;
}

/** A provider is chosen, and it is the local model, a CLI, or has a key (the AI face's one rule). */
export function isAiConfigured(profile: Pick<SelectedAiProfile, "provider" | "apiKey"> | null): boolean {
  return isUsableProfile(profile);
}

let provided: OnboardingAi | null = null;
const listeners = new Set<() => void>();

/** Gives getting started the AI settings; answers the function that takes them back. */
export function provideOnboardingAi(ai: OnboardingAi): () => void {
  provided = ai;
  listeners.forEach((l) => l());
  return () => {
    if (provided !== ai) return;
    provided = null;
    listeners.forEach((l) => l());
  };
}

export function onboardingAi(): OnboardingAi | null {
  return provided;
}

function subscribeProvided(l: () => void): () => void {
  listeners.add(l);
  return () => void listeners.delete(l);
}

export interface OnboardingAiState {
  ai: OnboardingAi | null;
  profile: SelectedAiProfile | null;
  configured: boolean;
  isCli: boolean;
  ontologyReady: boolean;
}

/** The AI settings of a root as getting started reads them, following their changes. */
export function useOnboardingAi(root: string): OnboardingAiState {
  const ai = useSyncExternalStore(subscribeProvided, onboardingAi, () => null);
  const [, changed] = useReducer((n: number) => n + 1, 0);
  useEffect(() => (ai ? ai.subscribe(root, changed) : undefined), [ai, root]);
  const profile = ai?.selectedProfile(root) ?? null;
  return {
    ai,
    profile,
    configured: isAiConfigured(profile),
    isCli: isCliProvider(profile?.provider ?? ""),
    ontologyReady: ai?.ontologyReady?.(root) ?? false,
  };
}
