"use client";
// What git contributes to the main window: the rail's "git" button, the status bar's branch and
// request chips, the request badge and source-control button of a folder's head, and the host
// that shows the git window, the commit-graph dialog and the request list.
import { createElement, lazy, Suspense, useMemo } from "react";

import { errorText } from "@/lib/client";
import {
  gitViews,
  isGitAvailable,
  useGitChangeSummary,
  useGitInfo,
  useGitPrCount,
  useGitPrList,
  useGitRepoList,
  useGitViews,
  type GitAiSettings,
  useGitAskChat,
} from "@/lib/git";
import { useI18n } from "@/lib/i18n";
import { callSettings, useAiSettings } from "@/lib/settings";
import {
  registerActivityEntry,
  registerBodyPanel,
  registerFolderHeadItem,
  registerStatusItem,
  registerWorkspaceTabMark,
  type BodyPanelProps,
  type FolderHeadProps,
  useWorkspaceStore,
  workspaceSnapshot,
} from "@/lib/workspace";

import { runGitAgentTask } from "./agentTask";
import { gitStatusItem, type GitChip } from "./statusChip";
import { WorkspaceTabGitDot } from "./WorkspaceTabGitDot";
import { contributeTerminalGitSource } from "./terminalSource";
import { GitTreeDialog } from "./window/GitTreeDialog";
import { PrListPopover } from "./window/PrListPopover";
import "./window/window.css";

const GitFullView = lazy(() => import("./window/GitFullView").then((m) => ({ default: m.GitFullView })));

function Icon() {
  return createElement(
    "g",
    null,
    createElement("circle", { cx: 6, cy: 5, r: 1.8 }),
    createElement("circle", { cx: 6, cy: 15, r: 1.8 }),
    createElement("circle", { cx: 14, cy: 8, r: 1.8 }),
    createElement("path", { d: "M6 6.8v6.4 M14 9.8c0 3-8 2-8 3.4" }),
  );
}

/** The folders of the open workspace (the main root alone when it lists none). */
function useRoots(): { main: string; roots: string[]; folders: { root: string; name: string }[] } {
  const store = useWorkspaceStore();
  return useMemo(() => {
    const main = store.root ?? "";
    const folders = store.folders.length > 0 ? store.folders.map((f) => ({ root: f.root, name: f.name })) : main ? [{ root: main, name: main }] : [];
    return { main, roots: folders.map((f) => f.root), folders };
  }, [store.root, store.folders]);
}

/** The repository the rail opens: the one last chosen in the window, else the workspace's own. */
let chosen: string | null = null;
function railTarget(): string {
  const snap = workspaceSnapshot();
  const roots = snap.folders.map((f) => f.root);
  if (chosen && roots.includes(chosen)) return chosen;
  return snap.root ?? roots[0] ?? "";
}

function useRailState() {
  const { t } = useI18n();
  const { main, roots } = useRoots();
  const { changedCount, hasOpenPr } = useGitChangeSummary(roots);
  if (!main || !isGitAvailable(main)) return { hidden: true };
  const suffix = (changedCount > 0 ? ` · ${t("gitbadge.changedFiles.aria", { count: changedCount })}` : "") + (hasOpenPr ? " · has open PR" : "");
  return { titleSuffix: suffix, dot: changedCount > 0 ? ("attention" as const) : hasOpenPr ? ("static" as const) : null };
}

/** The host text of a remote address ("github.com"), else the provider's name. */
function hostText(remote: string, provider: string | null | undefined): string {
  const m = /^(?:[a-z+]+:\/\/)?(?:[^@/]+@)?([^/:]+)/i.exec(remote.trim());
  return m?.[1] || (provider === "gitlab" ? "GitLab" : "GitHub");
}

function useGitChip(ctx: { root: string }): GitChip | null {
  const usable = ctx.root !== "" && isGitAvailable(ctx.root);
  const info = useGitInfo(usable ? ctx.root : "");
  const count = useGitPrCount(ctx.root, usable && info.data?.isRepo === true);
  if (!usable || !info.data?.isRepo) return null;
  const pr = count.data;
  return {
    git: info.data,
    pullRequests: pr?.provider ? pr : null,
    prTitle: pr?.provider ? `${pr.provider === "gitlab" ? "MR" : "PR"}s on ${hostText(info.data.remote, pr.provider)}` : undefined,
    onOpenTree: () => gitViews.openTree(ctx.root, info.data!.branch),
    onOpenPullRequests: () => gitViews.openPrList(ctx.root),
  };
}

function FolderHead({ root }: FolderHeadProps) {
  const { t } = useI18n();
  const usable = isGitAvailable(root);
  const info = useGitInfo(usable ? root : "");
  const isRepo = info.data?.isRepo === true;
  const count = useGitPrCount(root, usable && isRepo);
  if (!isRepo) return null;
  const n = count.data?.count ?? 0;
  const label = count.data?.provider === "gitlab" ? "MR" : "PR";
  const provider = count.data?.provider ? ` · ${hostText(info.data!.remote, count.data.provider)}` : "";
  return (
    <span className="orv-gitbadge">
      {n > 0 && (
        <span
          className="orv-gitbadge__pr"
          title={t("gitbadge.openPr", { label, plural: n === 1 ? "" : "s", provider })}
          aria-label={t("gitbadge.openPr.aria", { label })}
        >
          {n}
        </span>
      )}
      <button
        type="button"
        className="orv-gitbadge__scm"
        title={t("folder.sourceControl.view")}
        aria-label={t("folder.sourceControl.open")}
        onClick={(e) => {
          e.stopPropagation();
          chosen = root;
          gitViews.openWindow(root);
        }}
      >
        ⎇
      </button>
    </span>
  );
}

function PrListHost({ root }: { root: string }) {
  const { t } = useI18n();
  const list = useGitPrList(root, true);
  const count = useGitPrCount(root);
  return (
    <PrListPopover
      items={list.data?.items ?? []}
      provider={list.data?.provider ?? count.data?.provider ?? null}
      loading={list.isFetching}
      error={list.isError ? errorText(list.error) || t("statusbar.pr.loadError") : null}
      onRefresh={() => void list.refetch()}
      onClose={gitViews.closePrList}
      onOpen={(pr) => {
        gitViews.closePrList();
        gitViews.openWindow(root, pr.number);
      }}
    />
  );
}

export function GitViewsHost({ isDesktop }: BodyPanelProps) {
  const views = useGitViews();
  const { folders } = useRoots();
  const repos = useGitRepoList(folders);
  const win = views.window;
  const [ai] = useAiSettings(win?.root ?? "");
  const askChat = useGitAskChat();
  const aiSettings = useMemo<GitAiSettings | null>(() => {
    if (!win) return null;
    const s = callSettings(ai);
    return { provider: s.provider ?? null, apiKey: s.apiKey ?? "" };
  }, [ai, win]);
  return (
    <>
      {win && (
        <Suspense fallback={null}>
          <GitFullView
            key={`${win.root}#${win.n}`}
            root={win.root}
            macTitlebar={isDesktop}
            aiSettings={aiSettings}
            repos={repos}
            initialPrNumber={win.initialPrNumber}
            onSelectRepo={(root) => {
              chosen = root;
              gitViews.openWindow(root);
            }}
            onRunAgentTask={isDesktop ? (task) => runGitAgentTask(win.root, task) : undefined}
            onAskAi={
              askChat
                ? (text) => {
                    gitViews.closeWindow();
                    askChat(text);
                  }
                : undefined
            }
            onClose={gitViews.closeWindow}
          />
        </Suspense>
      )}
      {views.tree && <GitTreeDialog root={views.tree.root} branch={views.tree.branch} onClose={gitViews.closeTree} />}
      {views.prList && <PrListHost root={views.prList} />}
    </>
  );
}

export function contributeGit(): () => void {
  const offs = [
    contributeTerminalGitSource(),
    registerActivityEntry({
      id: "git",
      group: "rail",
      order: 40,
      labelKey: "workspace.rail.git",
      railLabelKey: "settings.rail.git",
      Icon,
      useActive: () => useGitViews().window != null,
      useState: useRailState,
      run: () => gitViews.toggleWindow(railTarget()),
    }),
    registerStatusItem(gitStatusItem(useGitChip)),
    registerFolderHeadItem({ id: "git", order: 10, component: FolderHead }),
    registerWorkspaceTabMark({ id: "git", order: 10, component: WorkspaceTabGitDot }),
    registerBodyPanel({ id: "git-views", order: 80, component: GitViewsHost }),
  ];
  return () => offs.forEach((off) => off());
}
