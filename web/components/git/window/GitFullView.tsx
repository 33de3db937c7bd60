"use client";
// The git window: the reference sidebar, the commit graph with the diff pane below it, and the
// detail pane (a commit, a request, or the source-control panel). Mounted anew per repository.
import { useQueryClient } from "@tanstack/react-query";
import { useCallback, useEffect, useState } from "react";

import { errorText } from "@/lib/client";
import {
  agentPrCommand,
  batchPrompt,
  batchWorktreeCandidates,
  batchWorktreePlan,
  COMPARE_QUESTION,
  distinctChanged,
  escapeTarget,
  newestWithRef,
  PR_PLAN_QUESTION,
  runGitChange,
  stateSummary,
  useDebounced,
  useGitGraph,
  useGitPrCounts,
  useGitPrList,
  useGitPrSearch,
  useGitStashes,
  useGitStatus,
  useGitTags,
  useGitWorktrees,
  withState,
  type GitAiSettings,
  type GitBranch,
  type GitChangeArg,
  type GitChangeName,
  type GitRepoSummary,
} from "@/lib/git";
import { useI18n } from "@/lib/i18n";

import { DiffPane, type DiffTarget } from "../DiffPane";
import { SourceControlPanel } from "../SourceControlPanel";
import { CommitDetail } from "./CommitDetail";
import { CommitList } from "./CommitList";
import { GitSidebar } from "./GitSidebar";
import { GitWindowHeader, type AiMenu } from "./GitWindowHeader";
import { PrDetailPane } from "./PrDetailPane";
import type { Selection } from "./selection";
import "./window.css";

export interface GitFullViewProps {
  root: string;
  /** Leaves room at the top left for the window buttons the shell draws over the page. */
  macTitlebar?: boolean;
  aiSettings?: GitAiSettings | null;
  repos: readonly GitRepoSummary[];
  onSelectRepo?: (root: string) => void;
  initialPrNumber?: number;
  onAskAi?: (text: string) => void;
  onRunAgentTask?: (task: { prompt: string; label: string }) => void;
  onClose(): void;
}

export function GitFullView(props: GitFullViewProps) {
  const { root, repos, onAskAi, onRunAgentTask, onClose } = props;
  const { t } = useI18n();
  const queryClient = useQueryClient();
  const [selection, setSelection] = useState<Selection>(props.initialPrNumber ? { kind: "pr", number: props.initialPrNumber } : null);
  const [focus, setFocus] = useState<{ hash: string; n: number } | null>(null);
  const [diff, setDiff] = useState<{ target: DiffTarget; folder: string } | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [aiMenu, setAiMenu] = useState<AiMenu>(null);
  const [repoMenu, setRepoMenu] = useState(false);
  const [filter, setFilter] = useState("");
  const [busy, setBusy] = useState<ReadonlySet<string>>(new Set());
  const debounced = useDebounced(filter);
  // A ref picked outside the graph's window loads the window at it (`start`), then is focused.
  const [start, setStart] = useState("");
  const [wanted, setWanted] = useState<string | null>(null);

  const graph = useGitGraph(root, true, start);
  const status = useGitStatus(root);
  const tags = useGitTags(root);
  const stashes = useGitStashes(root);
  const worktrees = useGitWorktrees(root);
  const prList = useGitPrList(root);
  const prCounts = useGitPrCounts(repos.map((r) => r.root));
  const prSearch = useGitPrSearch(root, debounced, debounced.trim() !== "");
  const commits = graph.data?.commits;

  const run = useCallback(
    async <N extends GitChangeName>(name: N, arg: GitChangeArg<N>): Promise<boolean> => {
      setBusy((prev) => new Set(prev).add(name));
      try {
        const result = await runGitChange(queryClient, root, name, arg);
        setError(result.ok ? null : result.output.trim() || t("gitk.opFailed"));
        return result.ok;
      } catch (e) {
        setError(errorText(e));
        return false;
      } finally {
        setBusy((prev) => {
          const next = new Set(prev);
          next.delete(name);
          return next;
        });
      }
    },
    [queryClient, root, t],
  );

  // Escape closes the innermost thing open; a press outside the menus closes them
  const open = { diff: diff != null, aiMenu: aiMenu != null, repoMenu };
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape" || e.defaultPrevented) return;
      const target = escapeTarget(open);
      if (target === "diff") setDiff(null);
      else if (target === "aiMenu") setAiMenu(null);
      else if (target === "repoMenu") setRepoMenu(false);
      else onClose();
    };
    const onDown = (e: MouseEvent) => {
      if (e.target instanceof Element && e.target.closest("[data-menu-box]")) return;
      setAiMenu(null);
      setRepoMenu(false);
    };
    window.addEventListener("keydown", onKey);
    document.addEventListener("mousedown", onDown, true);
    return () => {
      window.removeEventListener("keydown", onKey);
      document.removeEventListener("mousedown", onDown, true);
    };
  });

  const summary = () =>
    stateSummary({
      root,
      status: status.data?.isRepo ? status.data : null,
      worktreeCount: worktrees.data?.length ?? 0,
      stashCount: stashes.data?.length ?? 0,
      openRequestCount: prList.data?.items.length ?? 0,
      commits: commits ?? [],
    });
  const focusOn = (hash: string) => setFocus((f) => ({ hash, n: (f?.n ?? 0) + 1 }));
  const loadedStart = graph.isPlaceholderData ? undefined : graph.data?.start;
  useEffect(() => {
    if (wanted == null || wanted !== start || graph.isPlaceholderData || !graph.data) return;
    setWanted(null);
    if (loadedStart) focusOn(loadedStart);
  }, [wanted, start, graph.data, graph.isPlaceholderData, loadedStart]);
  /** Focuses a ref's commit: in the window when it is there, else after loading the window at it. */
  const pickRef = (found: { hash: string } | undefined, ref: string) => {
    if (found) return focusOn(found.hash);
    setStart(ref);
    setWanted(ref);
  };

  const createWorktrees = async (selected: readonly GitBranch[]): Promise<boolean> => {
    const candidates = batchWorktreeCandidates(selected, worktrees.data ?? []);
    if (candidates.length === 0) {
      setError(t("gitk.branchBatch.noWorktreeCandidates"));
      return false;
    }
    setBusy((prev) => new Set(prev).add("batchWorktrees"));
    const plan = batchWorktreePlan(candidates, worktrees.data ?? [], root);
    const results = await Promise.all(
      plan.map((w) => runGitChange(queryClient, root, "addWorktree", w).catch((e: unknown) => ({ ok: false, output: errorText(e) }))),
    );
    setBusy((prev) => {
      const next = new Set(prev);
      next.delete("batchWorktrees");
      return next;
    });
    const failed = plan.map((w, i) => ({ w, r: results[i] })).filter((x) => !x.r.ok);
    if (failed.length > 0) {
      setError(
        [t("gitk.branchBatch.worktreeFailed", { count: failed.length }), ...failed.map((f) => `${f.w.branch}: ${f.r.output.trim()}`)].join("\n"),
      );
      return false;
    }
    setError(null);
    return true;
  };

  const s = status.data;
  const title = selection?.kind === "commit" ? t("gitk.detailCommit") : selection?.kind === "pr" ? t("gitk.detailPr") : t("gitk.detailWip");
  return (
    <div className={`orv-gitwin${props.macTitlebar ? " orv-gitwin--titlebar" : ""}`} role="dialog" aria-label={t("gitwin.aria")}>
      <GitWindowHeader
        root={root}
        repos={repos}
        prCounts={prCounts}
        onSelectRepo={props.onSelectRepo}
        repoMenu={repoMenu}
        setRepoMenu={setRepoMenu}
        aiMenu={aiMenu}
        setAiMenu={setAiMenu}
        branch={s?.branch ?? ""}
        ahead={s?.ahead ?? 0}
        behind={s?.behind ?? 0}
        changed={distinctChanged(s)}
        hasStash={(stashes.data?.length ?? 0) > 0}
        busy={busy}
        run={(name, arg) => (name === "stashPop" ? run("stashPop", stashes.data?.[0]?.ref ?? "stash@{0}") : run(name, (arg ?? undefined) as never))}
        onAgentPr={onRunAgentTask ? (label, suffix) => onRunAgentTask({ prompt: `${agentPrCommand()}${suffix}`, label }) : undefined}
        onAskHelp={onAskAi ? (q) => onAskAi(withState(q, summary())) : undefined}
        onClose={onClose}
      />
      {error && (
        <div className="orv-gitwin__error" role="alert">
          <pre>{error}</pre>
          <button type="button" aria-label={t("git.dismissError")} title={t("git.dismissError")} onClick={() => setError(null)}>
            ×
          </button>
        </div>
      )}
      <div className="orv-gitwin__body">
        <GitSidebar
          root={root}
          filter={filter}
          onFilter={setFilter}
          branches={graph.data?.branches ?? []}
          requests={{ list: prList.data, loading: prList.isLoading, searching: prSearch.isFetching || filter !== debounced, searched: prSearch.data }}
          tags={tags.data ?? []}
          stashes={stashes.data ?? []}
          worktrees={worktrees.data ?? []}
          checkingOut={busy.has("checkout")}
          creatingWorktrees={busy.has("batchWorktrees")}
          onPickBranch={(b) => pickRef(commits && newestWithRef(commits, b.name), `refs/${b.remote ? "remotes" : "heads"}/${b.name}`)}
          onCheckout={(target) => void run("checkout", target)}
          onPickTag={(tag) => pickRef(commits?.find((c) => c.hash === tag.hash), tag.hash)}
          onPickRequest={(pr) => setSelection({ kind: "pr", number: pr.number })}
          onStash={(op, ref) => void run(op, ref)}
          onCreateWorktrees={createWorktrees}
          onAskBatch={
            onAskAi
              ? (kind, branches) => onAskAi(batchPrompt(kind === "compare" ? COMPARE_QUESTION : PR_PLAN_QUESTION, branches, commits ?? [], summary()))
              : undefined
          }
        />
        <div className="orv-gitwin__centre">
          <CommitList
            commits={commits}
            branch={s?.branch ?? ""}
            head={graph.data?.head}
            wipCount={distinctChanged(s)}
            selection={selection}
            onSelect={setSelection}
            focus={focus}
          />
          {diff && <DiffPane className="orv-gitwin__diff" root={diff.folder} target={diff.target} onClose={() => setDiff(null)} />}
        </div>
        <section className="orv-gitwin__detail" aria-label={title}>
          <div className="orv-gitwin__detail-head">
            <span>{title}</span>
            {(selection?.kind === "commit" || selection?.kind === "pr") && (
              <button type="button" onClick={() => setSelection(null)}>
                {t("gitk.deselect")}
              </button>
            )}
          </div>
          <div className="orv-gitwin__detail-body">
            {selection?.kind === "commit" ? (
              <CommitDetail root={root} hash={selection.hash} onOpenDiff={(target) => setDiff({ target, folder: root })} onAskAi={onAskAi} />
            ) : selection?.kind === "pr" ? (
              <PrDetailPane root={root} number={selection.number} onAskAi={onAskAi} />
            ) : (
              <SourceControlPanel
                root={root}
                open
                graphInline
                aiSettings={props.aiSettings}
                repos={repos}
                onSelectRepo={props.onSelectRepo}
                onOpenDiff={(target, folder) => setDiff({ target, folder })}
                onClose={onClose}
              />
            )}
          </div>
        </section>
      </div>
    </div>
  );
}
