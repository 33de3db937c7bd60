// The onboarding record of a workspace, local storage "orvane:onboarding:<main root>": whether
// the getting-started panel was dismissed and whether AI was set to a detected CLI for the user.
// Everything else the panel shows is read from the workspace's real state each time.
import { useEffect, useState } from "react";

import { jsonStorage, writeTolerant } from "@/lib/client";

export interface OnboardingRecord {
  dismissed: boolean;
  aiAutoDefaulted: boolean;
}

export const ONBOARDING_DEFAULTS: OnboardingRecord = { dismissed: false, aiAutoDefaulted: false };

export function onboardingKey(mainRoot: string): string {
  return `orvane:onboarding:${mainRoot}`;
}

/** Each flag is true only when stored as exactly true. */
export function coerceOnboarding(value: unknown): OnboardingRecord {
  const v = typeof value === "object" && value !== null ? (value as Record<string, unknown>) : {};
  return { dismissed: v.dismissed === true, aiAutoDefaulted: v.aiAutoDefaulted === true };
}

const listeners = new Set<(root: string) => void>();

/** Hears every write of a record (with its root) in this window. */
export function subscribeOnboarding(listener: (root: string) => void): () => void {
  listeners.add(listener);
  return () => void listeners.delete(listener);
}

/** The record of a main root; no root gives the defaults. */
export function readOnboarding(mainRoot?: string | null): OnboardingRecord {
  if (!mainRoot) return { ...ONBOARDING_DEFAULTS };
  return coerceOnboarding(jsonStorage.get(onboardingKey(mainRoot)));
}

/** Merges the fields into the current record and stores the normalised result. */
export function setProgress(mainRoot: string, fields: Partial<OnboardingRecord>): OnboardingRecord {
  const next = coerceOnboarding({ ...readOnboarding(mainRoot), ...fields });
  if (!mainRoot) return next;
  writeTolerant(onboardingKey(mainRoot), JSON.stringify(next));
  for (const l of [...listeners]) l(mainRoot);
  return next;
}

export const dismiss = (mainRoot: string) => setProgress(mainRoot, { dismissed: true });
export const reopen = (mainRoot: string) => setProgress(mainRoot, { dismissed: false });
export const markAiAutoDefaulted = (mainRoot: string) => setProgress(mainRoot, { aiAutoDefaulted: true });

/** The record of a root, re-read when it is written here or in another window. */
export function useOnboardingRecord(mainRoot: string): OnboardingRecord {
  const [state, setState] = useState(() => ({ root: mainRoot, record: readOnboarding(mainRoot) }));
  useEffect(() => {
    const reread = () => setState({ root: mainRoot, record: readOnboarding(mainRoot) });
    reread();
    const off = subscribeOnboarding((root) => root === mainRoot && reread());
    const onStorage = (e: StorageEvent) => {
      if (e.key === onboardingKey(mainRoot)) reread();
    };
    window.addEventListener("storage", onStorage);
    return () => {
      off();
      window.removeEventListener("storage", onStorage);
    };
  }, [mainRoot]);
  return state.root === mainRoot ? state.record : readOnboarding(mainRoot);
}
