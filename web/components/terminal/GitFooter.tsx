"use client";

import { useState, useSyncExternalStore } from "react";

import { useI18n } from "@/lib/i18n";
import { subscribeTerminalGitSource, terminalGitSource, type TerminalGitSource } from "@/lib/terminal";

import { WorktreeDiffDialog } from "./WorktreeDiffDialog";

const lastName = (path: string) => path.split("/").filter(Boolean).pop() ?? path;

/** The one-line git strip under a terminal: branch, sync counts, worktree, changes and pull requests. */
export function GitFooter({ folder, onOpenGit }: { folder: string; onOpenGit?(folder: string, prNumber?: number): void }) {
  const source = useSyncExternalStore(subscribeTerminalGitSource, terminalGitSource, () => null);
  if (!source || !source.available()) return null;
  return <GitFooterBody source={source} folder={folder} onOpenGit={onOpenGit ?? source.openGit} />;
}

function GitFooterBody({
  source,
  folder,
  onOpenGit,
}: {
  source: TerminalGitSource;
  folder: string;
  onOpenGit?(folder: string, prNumber?: number): void;
}) {
  const { t } = useI18n();
  const info = source.useRepoInfo(folder);
  const isRepo = info.data?.isRepo === true;
  const prs = source.usePrCount(folder, isRepo);
  const worktrees = source.useWorktrees(folder, isRepo);
  const [diffOpen, setDiffOpen] = useState(false);
  const [prOpen, setPrOpen] = useState(false);
  if (!isRepo || !info.data) return null;

  const repo = info.data;
  const branch = repo.branch ?? "detached";
  const list = worktrees.data ?? [];
  const current = list.find((w) => w.isCurrent);
  const sync = [repo.ahead > 0 ? `↑${repo.ahead}` : "", repo.behind > 0 ? `↓${repo.behind}` : ""].filter(Boolean).join(" ");
  const pr = prs.data;
  const label = pr?.host === "gitlab" ? "MR" : "PR";
  const diffFolder = current?.path ?? folder;

  return (
    <div className="orv-termstatus" role="group" aria-label={t("termstatus.aria")}>
      <button
        type="button"
        className="orv-termstatus__main"
        title={t("termstatus.openGit")}
        disabled={!onOpenGit}
        onClick={() => onOpenGit?.(folder)}
      >
        <span className="orv-termstatus__branch">{branch}</span>
        {sync && <span className="orv-termstatus__sync">{sync}</span>}
        {current && (
          <span
            className="orv-termstatus__worktree"
            data-linked={current.isMain ? undefined : ""}
            title={t("termstatus.worktree", { name: current.path, count: list.length })}
          >
            {lastName(current.path)}
            {list.length > 1 && <span className="orv-termstatus__count"> {list.length}</span>}
          </span>
        )}
      </button>
      {repo.changed > 0 && (
        <button
          type="button"
          className="orv-termstatus__chip orv-termstatus__changes"
          title={t("termstatus.openDiff", { count: repo.changed, branch })}
          onClick={() => setDiffOpen(true)}
        >
          <span className="orv-termstatus__dot" />
          {repo.changed}
        </button>
      )}
      {pr && pr.host && pr.count != null && (
        <button
          type="button"
          className="orv-termstatus__chip orv-termstatus__pr"
          data-empty={pr.count === 0 ? "" : undefined}
          title={t("gitbadge.openPr", { label, plural: pr.count === 1 ? "" : "s", provider: ` · ${pr.host}` })}
          aria-label={t("statusbar.pr.aria", { label })}
          aria-expanded={prOpen}
          onClick={() => setPrOpen((o) => !o)}
        >
          {label} {pr.count}
        </button>
      )}
      {prOpen && (
        <div className="orv-termstatus__popover">
          <source.PullRequestList
            folder={folder}
            onClose={() => setPrOpen(false)}
            onOpen={(n) => {
              setPrOpen(false);
              onOpenGit?.(folder, n);
            }}
          />
        </div>
      )}
      {diffOpen && (
        <WorktreeDiffDialog
          source={source}
          folder={diffFolder}
          worktreeName={lastName(diffFolder)}
          linked={current ? !current.isMain : false}
          branch={branch}
          onOpenGit={onOpenGit ? () => onOpenGit(diffFolder) : undefined}
          onClose={() => setDiffOpen(false)}
        />
      )}
    </div>
  );
}
