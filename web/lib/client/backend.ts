import { currentLang, translate } from "@/lib/i18n";

import { hasBridgeConnection } from "./bridge";
import { isDesktop } from "./shell";

/** The reserved root of the workspace kept in browser storage. */
export const BROWSER_ROOT = "browser";
export const BROWSER_ROOT_NAME = "Browser workspace";

export type Backend = "desktop" | "bridge" | "browser";

/** Fixed answers of features that only the desktop serves. */
export const DESKTOP_ONLY = {
  reveal: "Reveal is only available in the desktop app",
  openExternal: "Open external is only available in the desktop app",
  git: "git is not available in this environment",
  calendar: "캘린더 연동은 macOS 데스크톱 앱 전용입니다.",
  reminders: "Apple 미리알림 연동은 macOS 데스크톱 앱 전용입니다.",
  contacts: "Apple 연락처 연동은 macOS 데스크톱 앱 전용입니다.",
  mail: "Apple Mail 연동은 macOS 데스크톱 앱 전용입니다.",
  /** Read when asked, in the interface's language. */
  get graph(): string {
    return translate(currentLang(), "graph.view.dbDesktopOnly");
  },
  terminal: "Terminal requires the desktop app",
  agents: "CLI 에이전트는 데스크톱 앱에서만 사용할 수 있습니다.",
  mlx: "로컬 mlx-vlm 기능은 데스크톱 앱에서만 사용할 수 있습니다.",
  whisper: "로컬 Whisper 전사는 데스크톱 앱에서만 사용할 수 있습니다.",
  appleSpeech: "Apple Speech는 데스크톱 앱에서만 사용할 수 있습니다.",
  discord: "Discord channel integration requires the desktop app",
} as const;

/** The graph status answered off the desktop. */
export const OFFLINE_GRAPH_STATUS = {
  connected: false,
  path: null,
  nodeCount: null,
  get error(): string {
    return DESKTOP_ONLY.graph;
  },
  recovered: null,
} as const;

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
