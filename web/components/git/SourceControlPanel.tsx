"use client";

import { useCallback, useState } from "react";

import { errorText } from "@/lib/client";
import {
  changedCount,
  draftCommitMessage,
  draftPullRequest,
  isAiConfigured,
  useGitFileTree,
  useGitGraph,
  useGitPrCount,
  useGitPrList,
  useGitStatus,
  useGitWorktrees,
  useGitWriters,
  type GitAiSettings,
  type GitChangeArg,
  type GitChangeName,
  type GitRepoSummary,
  type GitWriters,
} from "@/lib/git";
import { useI18n } from "@/lib/i18n";

import { ChangeLists } from "./ChangeLists";
import { CommitBox } from "./CommitBox";
import { DiffModal } from "./DiffModal";
import type { DiffTarget } from "./DiffPane";
import { HistorySection } from "./HistorySection";
import { PanelHeader } from "./PanelHeader";
import { PrSection } from "./PrSection";
import { StatusLine } from "./StatusLine";
import { SyncButtons } from "./SyncButtons";
import { useChangeRunner, type RunOptions } from "./useChangeRunner";
import { useMenu } from "./useMenu";
import { WorktreeRow } from "./WorktreeRow";
import "./git.css";

export interface SourceControlPanelProps {
  /** The workspace folder. */
  root: string;
  /** Whether the panel is shown; its queries run only while it is. */
  open: boolean;
  aiSettings?: GitAiSettings | null;
  repos?: readonly GitRepoSummary[];
  onSelectRepo?: (root: string) => void;
  /** Hides the button of the commit-graph dialog (the graph is shown beside the panel). */
  graphInline?: boolean;
  /** Opens the commit-graph dialog for a folder and its branch. */
  onOpenGraph?: (folder: string, branch: string) => void;
  /** When given, diffs open through it; otherwise the panel shows its own modal. */
  onOpenDiff?: (target: DiffTarget, folder: string) => void;
  onClose?: () => void;
  /** The AI writers; the ones handed in by the AI services unless given. */
  writers?: GitWriters | null;
}

/** The source-control panel of one repository: status, staging, commit, branches, worktrees, sync, requests and history. */
export function SourceControlPanel(props: SourceControlPanelProps) {
  const { root, open, aiSettings, repos = [], onSelectRepo, graphInline, onOpenGraph, onOpenDiff, onClose } = props;
  const { t } = useI18n();
  const registered = useGitWriters();
  const writers = props.writers === undefined ? registered : props.writers;
  const [worktree, setWorktree] = useState<string | null>(null);
  const folder = worktree ?? root;
  const branchMenu = useMenu(false);
  const [historyOpen, setHistoryOpen] = useState(false);
  const [prOpen, setPrOpen] = useState(false);
  const [diff, setDiff] = useState<DiffTarget | null>(null);
  const fileTree = useGitFileTree();

  const worktrees = useGitWorktrees(root, open);
  const status = useGitStatus(folder, open);
  const isRepo = status.data?.isRepo === true;
  const graphUsed = branchMenu.open || historyOpen;
  const graph = useGitGraph(folder, open && graphUsed);
  const prCount = useGitPrCount(folder, open && isRepo);
  const prList = useGitPrList(folder, open && isRepo && prOpen);

  const refetch = useCallback(() => {
    void status.refetch();
    if (graphUsed) void graph.refetch();
    if (isRepo) void prCount.refetch();
    if (prOpen) void prList.refetch();
  }, [status, graph, prCount, prList, graphUsed, isRepo, prOpen]);
  const ops = useChangeRunner(folder, refetch);
  const change = useCallback(
    <N extends GitChangeName>(name: N) =>
      (arg: GitChangeArg<N>, options: RunOptions) =>
        ops.run(name, arg, options),
    [ops],
  );

  const openDiff = useCallback(
    (target: DiffTarget) => {
      if (onOpenDiff) onOpenDiff(target, folder);
      else setDiff(target);
    },
    [onOpenDiff, folder],
  );
  const openFileDiff = useCallback(
    (path: string, staged: boolean, origPath?: string) => openDiff({ kind: "file", path, staged, ...(origPath ? { origPath } : {}) }),
    [openDiff],
  );
  const runFiles = useCallback(
    (name: "stage" | "unstage" | "discard", paths: string[], options: RunOptions) => void ops.run(name, paths, options),
    [ops],
  );

  const ai = writers && isAiConfigured(aiSettings) ? { writers, settings: aiSettings! } : null;
  const draftCommit = ai
    ? async () => {
        try {
          return await draftCommitMessage(folder, ai.settings, ai.writers);
        } catch (e) {
          ops.fail(t("git.ai.commitMsgOp"), errorText(e));
          return null;
        }
      }
    : null;
  const draftPr = ai
    ? async () => {
        try {
          return await draftPullRequest(folder, ai.settings, ai.writers);
        } catch (e) {
          ops.fail(t("git.ai.prMsgOp"), errorText(e));
          return null;
        }
      }
    : null;

  const s = status.data;
  const count = s ? changedCount(s) : 0;
  return (
    <div className="orv-git" data-folder={folder}>
      <PanelHeader
        root={root}
        repos={repos}
        onSelectRepo={onSelectRepo}
        isRepo={isRepo}
        tree={fileTree.tree}
        onToggleTree={fileTree.toggle}
        onOpenGraph={!graphInline && onOpenGraph ? () => onOpenGraph(folder, s?.branch ?? "") : undefined}
        refreshing={status.isFetching}
        onRefresh={refetch}
        onClose={onClose}
      />
      {ops.error && (
        <div className="orv-git__error" role="alert">
          <div className="orv-git__error-head">
            <strong>{ops.error.label}</strong>
            <button
              type="button"
              className="orv-git__action"
              aria-label={t("git.dismissError")}
              title={t("git.dismissError")}
              onClick={ops.dismissError}
            >
              ×
            </button>
          </div>
          <pre className="orv-git__error-output">{ops.error.output}</pre>
        </div>
      )}
      {ops.notice && (
        <div className="orv-git__notice" role="status">
          {ops.notice}
        </div>
      )}
      <div className="orv-git__body">
        {!s ? (
          <div className="orv-git__loading">
            <span className="orv-git__spinner" aria-hidden />
            {t("git.status.loading")}
          </div>
        ) : !s.isRepo ? (
          <div className="orv-git__empty">
            <p>{t("git.notRepo")}</p>
            <button
              type="button"
              className="orv-git__primary"
              disabled={ops.busy.has("init")}
              onClick={() => void ops.run("init", undefined, { label: t("git.init.op"), notice: t("git.init.done") })}
            >
              {t("git.init")}
            </button>
          </div>
        ) : (
          <>
            <StatusLine
              status={s}
              menu={branchMenu}
              branches={graph.data?.branches}
              checkout={change("checkout")}
              createBranch={change("createBranch")}
            />
            {(worktrees.data?.length ?? 0) > 0 && (
              <WorktreeRow
                root={root}
                worktrees={worktrees.data!}
                selected={worktree}
                onSelect={setWorktree}
                add={change("addWorktree")}
                remove={change("removeWorktree")}
              />
            )}
            <SyncButtons ahead={s.ahead} behind={s.behind} busy={ops.busy} run={(name, options) => void ops.run(name, undefined, options)} />
            <CommitBox
              stagedCount={s.staged.length}
              hasChanges={count > 0}
              committing={ops.busy.has("commit")}
              commit={change("commit")}
              draft={draftCommit}
            />
            {prCount.data?.provider && (
              <PrSection
                count={prCount.data}
                list={prList.data}
                listLoading={prList.isLoading}
                open={prOpen}
                onToggle={() => setPrOpen((v) => !v)}
                creating={ops.busy.has("createPr")}
                create={change("createPr")}
                draft={draftPr}
              />
            )}
            <ChangeLists root={folder} status={s} tree={fileTree.tree} run={runFiles} openDiff={openFileDiff} />
            <HistorySection
              open={historyOpen}
              onToggle={() => setHistoryOpen((v) => !v)}
              commits={graph.data?.commits}
              onOpen={(c) => openDiff({ kind: "commit", hash: c.hash, subject: c.subject })}
            />
          </>
        )}
      </div>
      {diff && <DiffModal root={folder} target={diff} onClose={() => setDiff(null)} />}
    </div>
  );
}
