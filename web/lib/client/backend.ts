import { hasBridgeConnection } from "./bridge";
import { isDesktop } from "./shell";

/** The reserved root of the workspace kept in browser storage. */
export const BROWSER_ROOT = "browser";
export const BROWSER_ROOT_NAME = "Browser workspace";

export type Backend = "desktop" | "bridge" | "browser";

/**
 * What a feature declares beside its commands when only the desktop serves them: the fixed text
 * its calls answer with elsewhere, a rejection with it, and a call that runs on the desktop only.
 */
export interface DesktopOnly {
  /** The text, read when asked (in the interface's language when the feature gives it so). */
  readonly message: string;
  refuse<T = never>(): Promise<T>;
  run<T>(desktop: () => Promise<T>): Promise<T>;
}

/** `message` is the text itself, or a function that gives it in the interface's language. */
export function desktopOnly(message: string | (() => string)): DesktopOnly {
  const text = typeof message === "function" ? message : () => message;
  return {
    get message() {
      return text();
    },
    refuse: () => Promise.reject(new Error(text())),
    run: (desktop) => desktopAction(desktop, text()),
  };
}

/** Pattern 1: root-scoped features with bridge support (workspace files, watching, git). */
export function rootBackend(root: string): Backend {
  if (isDesktop()) return "desktop";
  if (root !== BROWSER_ROOT && hasBridgeConnection()) return "bridge";
  return "browser";
}

/** Whether a pattern-1 feature is served for `root` (the desktop or a bridge). */
export function rootFeatureAvailable(root: string): boolean {
  return rootBackend(root) !== "browser";
}

type Step<T> = (() => Promise<T | null | undefined>) | undefined;

/**
 * Pattern 2: chained outbound requests. Tries the desktop step (on the desktop), then the
 * bridge step (when a connection is stored), then the browser's own step; a step that fails
 * or answers nothing passes on to the next.
 */
export async function chained<T>(steps: { desktop?: Step<T>; bridge?: Step<T>; browser?: Step<T> }): Promise<T | null> {
  const order: Step<T>[] = [isDesktop() ? steps.desktop : undefined, hasBridgeConnection() ? steps.bridge : undefined, steps.browser];
  for (const step of order) {
    if (!step) continue;
    try {
      const v = await step();
      if (v != null) return v;
    } catch {
      // next step
    }
  }
  return null;
}

/** Pattern 3: desktop command, else the bridge read (any failure null), else null. */
export async function desktopOrBridgeRead<T>(desktop: () => Promise<T>, bridge: () => Promise<T | null>): Promise<T | null> {
  if (isDesktop()) return desktop();
  if (hasBridgeConnection()) {
    try {
      return (await bridge()) ?? null;
    } catch {
      return null;
    }
  }
  return null;
}

/** Pattern 4, reads and status queries: the desktop command, elsewhere the neutral answer. */
export function desktopRead<T>(desktop: () => Promise<T>, neutral: T): Promise<T> {
  return isDesktop() ? desktop() : Promise.resolve(neutral);
}

/** Pattern 4, actions: the desktop command, elsewhere a rejection with the fixed message. */
export function desktopAction<T>(desktop: () => Promise<T>, message: string): Promise<T> {
  return isDesktop() ? desktop() : Promise.reject(new Error(message));
}
