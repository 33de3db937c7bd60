"use client";
// An inbox card's AI-run button (shown when a CLI agent can run tasks here on the desktop): it
// opens the plan dialog for the card seen as a focus item, and the card is accepted once the
// plan's task started; a card that adds a to-do runs its own action instead.
import { useSyncExternalStore } from "react";

import { cardFocusItem, focusHost, openFocusPlan, recordAccepted, taskRunner, type InboxSuggestion } from "@/lib/agents";
import { isDesktop } from "@/lib/client";
import { useI18n } from "@/lib/i18n";
import { displayName, subscribeWorkspaceStore, workspaceSnapshot } from "@/lib/workspace";

const useRoot = () =>
  useSyncExternalStore(
    subscribeWorkspaceStore,
    () => workspaceSnapshot().root ?? "",
    () => "",
  );

export function CardAiRun({
  suggestion: s,
  onAccept,
  disabled,
}: {
  suggestion: InboxSuggestion;
  onAccept: (s: InboxSuggestion) => Promise<void>;
  disabled?: boolean;
}) {
  const { t } = useI18n();
  const root = useRoot();
  if (!root || !isDesktop() || !focusHost()?.canRunTasks(root)) return null;
  const run = () => {
    if (s.action.type === "add-todo") {
      void onAccept(s);
      return;
    }
    const relPath = s.sources?.find((src) => src.relPath)?.relPath;
    const item = cardFocusItem(
      { id: s.id, title: s.title, ...(s.detail ? { detail: s.detail } : {}), ...(relPath ? { relPath } : {}) },
      root,
      displayName(root),
    );
    openFocusPlan(item, { running: () => taskRunner()?.running() ?? new Set(), onStarted: () => void recordAccepted(root, s.id) });
  };
  return (
    <button type="button" className="orv-inbox__airun" disabled={disabled} title={t("inbox.suggestion.aiRun")} onClick={run}>
      ▶ {t("inbox.suggestion.aiRun")}
    </button>
  );
}
