// The views' reading of the inbox: re-read on a local change, on a copy applied from the file, on
// another window's write and while an analysis starts or ends; with the operations bound to the root.
import { useCallback, useEffect, useMemo, useState, useSyncExternalStore } from "react";

import { subscribeStoreChange } from "@/lib/client";

import type { InboxState, InboxSuggestion } from "./model";
import {
  acceptSuggestion,
  enrichSuggestion,
  ingestRecommendations,
  isHubOpen,
  isInboxRunning,
  runInbox,
  setHubOpen,
  subscribeHubOpen,
  subscribeInboxRunning,
  type AcceptResult,
  type RunOptions,
} from "./service";
import { analyzeWorkspace, type AnalyzeOptions, type AnalyzeResult } from "./workspaceAnalysis";
import {
  INBOX_APPLIED,
  INBOX_CHANGED,
  archivedOf,
  clearArchived,
  deleteAll,
  deleteToday,
  dismissSuggestion,
  inboxKey,
  markSeen,
  pendingOf,
  readInbox,
  removeSuggestion,
  restoreSuggestion,
  shouldAutoRun,
  suppressKey,
  suppressedToday,
} from "./store";

/** The stored inbox of a root, kept current. */
export function useInboxState(root: string): InboxState {
  const [state, setState] = useState(() => ({ root, inbox: readInbox(root) }));
  useEffect(() => {
    const reread = () => setState({ root, inbox: readInbox(root) });
    reread();
    const offs = [INBOX_CHANGED, INBOX_APPLIED].map((name) => subscribeStoreChange(name, root, reread));
    const onStorage = (e: StorageEvent) => {
      if (e.key === inboxKey(root) || e.key === suppressKey(root)) reread();
    };
    window.addEventListener("storage", onStorage);
    return () => {
      offs.forEach((off) => off());
      window.removeEventListener("storage", onStorage);
    };
  }, [root]);
  return state.root === root ? state.inbox : readInbox(root);
}

/** Whether the inbox analysis of a root is running. */
export function useInboxRunning(root: string): boolean {
  return useSyncExternalStore(
    subscribeInboxRunning,
    () => isInboxRunning(root),
    () => false,
  );
}

/** Whether the agent hub says it is open. */
export function useHubOpen(): boolean {
  return useSyncExternalStore(subscribeHubOpen, isHubOpen, () => false);
}

export interface InboxView {
  suggestions: InboxSuggestion[];
  pending: InboxSuggestion[];
  archived: InboxSuggestion[];
  newCount: number;
  pendingCount: number;
  lastRunAt: string | null;
  running: boolean;
  shouldAutoRun: boolean;
  run: (options?: RunOptions) => Promise<number>;
  /** The workspace analysis (overview, memo, PRD, team). */
  analyze: (options?: AnalyzeOptions) => Promise<AnalyzeResult>;
  ingestRecommendations: (batch: readonly unknown[]) => number;
  markSeen: () => boolean;
  accept: (id: string) => Promise<AcceptResult>;
  dismiss: (id: string) => void;
  restore: (id: string) => void;
  remove: (id: string) => void;
  deleteToday: (id: string) => void;
  deleteAll: () => void;
  clearArchived: () => void;
  /** Asks once for a shown card's diagram and agent verdict. */
  enrich: (id: string) => Promise<boolean>;
  /** The hub reports its opening (marks every new card seen, hides the toast) and closing. */
  setHubOpen: (open: boolean) => void;
}

/** The inbox store of a root for the hub's panel, the rail's badge and the status bar. */
export function useInbox(root: string): InboxView {
  const state = useInboxState(root);
  const running = useInboxRunning(root);
  const derived = useMemo(() => {
    const pending = pendingOf(state.suggestions, suppressedToday(root));
    return {
      pending,
      archived: archivedOf(state.suggestions),
      newCount: state.suggestions.filter((s) => s.status === "new").length,
      pendingCount: pending.length,
    };
  }, [root, state]);
  const run = useCallback((options?: RunOptions) => runInbox(root, options), [root]);
  const ops = useMemo(
    () => ({
      analyze: (options?: AnalyzeOptions) => analyzeWorkspace(root, options),
      ingestRecommendations: (batch: readonly unknown[]) => ingestRecommendations(root, batch),
      markSeen: () => markSeen(root),
      accept: (id: string) => acceptSuggestion(root, id),
      dismiss: (id: string) => void dismissSuggestion(root, id),
      restore: (id: string) => void restoreSuggestion(root, id),
      remove: (id: string) => void removeSuggestion(root, id),
      deleteToday: (id: string) => void deleteToday(root, id),
      deleteAll: () => void deleteAll(root),
      clearArchived: () => void clearArchived(root),
      enrich: (id: string) => enrichSuggestion(root, id),
      setHubOpen: (open: boolean) => setHubOpen(open, root),
    }),
    [root],
  );
  return {
    suggestions: state.suggestions,
    ...derived,
    lastRunAt: state.lastRunAt,
    running,
    shouldAutoRun: shouldAutoRun(state),
    run,
    ...ops,
  };
}
