"use client";

import { useState } from "react";

import { isLargeDiff, useGitCommitDiff, useGitDiff, useGitDiffMode } from "@/lib/git";
import { useI18n } from "@/lib/i18n";
import { IconButton } from "@/components/shared";

import { SplitDiff } from "./SplitDiff";
import { UnifiedDiff } from "./UnifiedDiff";
import "./git.css";

/** A file's diff (a rename's with its source, `origPath`) or a commit's. */
export type DiffTarget = { kind: "file"; path: string; staged: boolean; origPath?: string } | { kind: "commit"; hash: string; subject: string };

export interface DiffPaneProps {
  root: string;
  target: DiffTarget;
  onClose?: () => void;
  className?: string;
  showClose?: boolean;
}

/** One file's or one commit's changes, inline or side by side. */
export function DiffPane({ root, target, onClose, className, showClose = true }: DiffPaneProps) {
  const { t } = useI18n();
  const { mode, toggle } = useGitDiffMode();
  const file = useGitDiff(
    root,
    target.kind === "file" ? target.path : "",
    target.kind === "file" && target.staged,
    target.kind === "file" ? (target.origPath ?? "") : "",
  );
  const commit = useGitCommitDiff(root, target.kind === "commit" ? target.hash : "");
  const loading = target.kind === "file" ? file.isLoading : commit.isLoading;
  const text = target.kind === "file" ? file.data?.diff : commit.data;
  const binary = target.kind === "file" && file.data?.binary === true;
  // A diff of several megabytes is drawn only once asked for (then only its rows in view).
  const [shownAnyway, setShownAnyway] = useState<string | null>(null);
  const held = text != null && isLargeDiff(text) && shownAnyway !== text;
  return (
    <div className={`orv-git__diff${className ? ` ${className}` : ""}`}>
      <div className="orv-git__diff-head">
        <span className="orv-git__diff-title">{target.kind === "file" ? target.path : target.subject}</span>
        {target.kind === "commit" && <span className="orv-git__hash">{target.hash.slice(0, 7)}</span>}
        {target.kind === "file" && <span className="orv-git__tag">{t(target.staged ? "git.diff.staged" : "git.diff.changes")}</span>}
        <span className="orv-git__spacer" />
        <IconButton
          className={`orv-git__icon orv-git__icon--${mode}`}
          label={t(mode === "split" ? "git.diff.toInline" : "git.diff.toSplit")}
          title={t(mode === "split" ? "git.diff.split" : "git.diff.inline")}
          onClick={toggle}
        />
        {showClose && onClose && <IconButton className="orv-git__icon orv-git__icon--close" label={t("common.close")} onClick={onClose} />}
      </div>
      <div className="orv-git__diff-body">
        {loading ? (
          <div className="orv-git__muted">{t("common.loading")}</div>
        ) : binary ? (
          <div className="orv-git__muted">{t("git.diff.binary")}</div>
        ) : !text || text.trim() === "" ? (
          <div className="orv-git__muted">{t("git.diff.noChanges")}</div>
        ) : held ? (
          <div className="orv-git__large">
            <span>{t("git.diff.large", { size: (text.length / (1024 * 1024)).toFixed(1) })}</span>
            <button type="button" className="orv-git__primary" onClick={() => setShownAnyway(text)}>
              {t("git.diff.showAnyway")}
            </button>
          </div>
        ) : mode === "split" ? (
          <SplitDiff diff={text} />
        ) : (
          <UnifiedDiff diff={text} />
        )}
      </div>
    </div>
  );
}
