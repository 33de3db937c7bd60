"use client";
// Git's status-bar item: the branch chip (dirty dot, ahead/behind arrows), which opens the commit
// graph, and the pull or merge request count beside it, which opens the request list.
import { useI18n } from "@/lib/i18n";
import type { StatusBarContext, StatusChipProps, StatusItem } from "@/lib/workspace";
import { StatusChip } from "@/components/workspace";

export interface GitChipInfo {
  isRepo: boolean;
  branch?: string | null;
  dirty?: boolean;
  ahead?: number;
  behind?: number;
  remote?: string | null;
}

export interface PullRequestCount {
  provider?: string | null;
  count?: number | null;
}

export interface GitChip {
  git: GitChipInfo | null;
  pullRequests?: PullRequestCount | null;
  /** The request chip's title. */
  prTitle?: string;
  onOpenTree?: () => void;
  onOpenPullRequests?: () => void;
}

/** The branch chip: branch ("detached" when empty) and the ahead/behind arrows that are not zero. */
export function gitChipParts(git: GitChipInfo): { branch: string; arrows: string } {
  const arrows: string[] = [];
  if (git.ahead) arrows.push(`↑${git.ahead}`);
  if (git.behind) arrows.push(`↓${git.behind}`);
  return { branch: git.branch || "detached", arrows: arrows.join(" ") };
}

export function gitChipTitle(git: GitChipInfo): string {
  return `${git.remote || "git"} — Git tree (commit graph)`;
}

/** "PR <count>" ("MR" for GitLab), "–" for an unknown count. */
export function pullRequestChipText(pr: PullRequestCount): { label: string; count: string } {
  const label = pr.provider === "gitlab" ? "MR" : "PR";
  return { label, count: typeof pr.count === "number" ? String(pr.count) : "–" };
}

type Shown = GitChip & { git: GitChipInfo };

function GitChips({ data }: StatusChipProps<Shown>) {
  const { t } = useI18n();
  const { git, pullRequests: pr, prTitle, onOpenTree, onOpenPullRequests: onOpenPrs } = data;
  const { branch, arrows } = gitChipParts(git);
  const prText = pr?.provider ? pullRequestChipText(pr) : null;
  return (
    <>
      <StatusChip className="orv-statusbar__git" title={gitChipTitle(git)} label={onOpenTree ? t("statusbar.gitTree.aria") : undefined} onClick={onOpenTree}>
        <span className="orv-statusbar__branch">{branch}</span>
        {git.dirty ? (
          <span className="orv-statusbar__dirty" title={t("statusbar.uncommittedChanges")} aria-label={t("statusbar.uncommittedChanges")} />
        ) : null}
        {arrows ? <span className="orv-statusbar__arrows">{arrows}</span> : null}
      </StatusChip>
      {prText ? (
        <StatusChip
          className="orv-statusbar__pr"
          title={prTitle}
          label={onOpenPrs ? t("statusbar.pr.aria", { label: prText.label }) : undefined}
          onClick={onOpenPrs}
        >
          {prText.label} {prText.count}
        </StatusChip>
      ) : null}
    </>
  );
}

/** The git item over the hook that answers its data; shown while the folder is a repository. */
export function gitStatusItem(useData: (ctx: StatusBarContext) => GitChip | null | undefined): StatusItem<Shown> {
  return {
    id: "git",
    side: "start",
    order: 50,
    useData: (ctx) => {
      const d = useData(ctx);
      return d?.git?.isRepo ? (d as Shown) : null;
    },
    keepsBar: () => true,
    Chip: GitChips,
  };
}
