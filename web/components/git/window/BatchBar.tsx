"use client";
// The branch batch: how many are selected, clearing or (un)selecting the visible ones, linked
// worktrees for the selected local branches, the AI questions and copying the names.
import { useState } from "react";

import type { GitBranch } from "@/lib/git";
import { useI18n } from "@/lib/i18n";
import { copyText } from "@/components/workspace/tabs/clipboard";

interface Props {
  selected: readonly GitBranch[];
  visible: readonly GitBranch[];
  onClear(): void;
  onSelectVisible(select: boolean): void;
  worktreeCount: number;
  creating: boolean;
  onCreateWorktrees(): void;
  onCompare?: () => void;
  onPlan?: () => void;
}

export function BatchBar({ selected, visible, onClear, onSelectVisible, worktreeCount, creating, onCreateWorktrees, onCompare, onPlan }: Props) {
  const { t } = useI18n();
  const [confirm, setConfirm] = useState(false);
  if (selected.length === 0) return null;
  const names = new Set(selected.map((b) => b.name));
  const allVisible = visible.length > 0 && visible.every((b) => names.has(b.name));
  return (
    <div className="orv-gitkside__batch" role="group" aria-label={t("gitk.branchBatch.selected", { count: selected.length })}>
      <div className="orv-gitkside__batch-head">
        <span>{t("gitk.branchBatch.selected", { count: selected.length })}</span>
        <button type="button" aria-label={t("gitk.branchBatch.clear")} title={t("gitk.branchBatch.clear")} onClick={onClear}>
          ×
        </button>
      </div>
      <div className="orv-gitkside__batch-actions">
        <button type="button" onClick={() => onSelectVisible(!allVisible)}>
          {allVisible ? t("gitk.branchBatch.clearVisible") : t("gitk.branchBatch.selectVisible")}
        </button>
        <button type="button" disabled={worktreeCount === 0 || creating} onClick={() => setConfirm(true)}>
          {t("gitk.branchBatch.worktrees", { count: worktreeCount })}
        </button>
        {onCompare && selected.length >= 2 && (
          <button type="button" onClick={onCompare}>
            {t("gitk.branchBatch.compare")}
          </button>
        )}
        {onPlan && (
          <button type="button" onClick={onPlan}>
            {t("gitk.branchBatch.prPlan")}
          </button>
        )}
        <button type="button" onClick={() => void copyText(selected.map((b) => b.name).join("\n"))}>
          {t("gitk.branchBatch.copy")}
        </button>
      </div>
      {confirm && (
        <div className="orv-gitkside__confirm" role="alertdialog">
          <span>{t("gitk.branchBatch.worktreeConfirm", { count: worktreeCount })}</span>
          <button type="button" onClick={() => setConfirm(false)}>
            {t("common.cancel")}
          </button>
          <button
            type="button"
            onClick={() => {
              setConfirm(false);
              onCreateWorktrees();
            }}
          >
            {t("gitk.branchBatch.create")}
          </button>
        </div>
      )}
    </div>
  );
}
