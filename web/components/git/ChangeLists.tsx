import { useMemo, useState } from "react";

import { changePaths, conflictLetters, type GitFileStatus, type GitStatus } from "@/lib/git";
import { useI18n } from "@/lib/i18n";

import { FileSection } from "./FileSection";
import type { FileAction } from "./FileRows";
import type { RunOptions } from "./useChangeRunner";

interface Props {
  /** The working folder. */
  root: string;
  status: GitStatus;
  tree: boolean;
  run: (name: "stage" | "unstage" | "discard", paths: string[], options: RunOptions) => void;
  openDiff: (path: string, staged: boolean, origPath?: string) => void;
}

const CONFLICT_KINDS = new Set(["UU", "AA", "DU", "UD", "AU", "UA", "DD"]);
const indexLetter = (f: GitFileStatus) => f.index;
const worktreeLetter = (f: GitFileStatus) => f.worktree;

/** Conflicts, staged files and changes with their actions, and the confirmation before a discard. */
export function ChangeLists({ root, status, tree, run, openDiff }: Props) {
  const { t } = useI18n();
  const conflictTitle = useMemo(
    () => (f: GitFileStatus) => {
      const kind = conflictLetters(f);
      return CONFLICT_KINDS.has(kind) ? t(`git.conflict.${kind}`) : undefined;
    },
    [t],
  );
  const [discarding, setDiscarding] = useState<{ label: string; paths: string[] } | null>(null);
  const stageOp = { label: t("git.stage") };
  const actions = useMemo(() => {
    const resolve: FileAction = {
      text: t("git.resolve"),
      label: (path) => t("git.resolve.file", { path }),
      run: (f) => run("stage", [f.path], stageOp),
    };
    const unstage: FileAction = {
      text: t("git.unstage"),
      label: (path) => t("git.unstage.file", { path }),
      // a rename goes back whole: its new path and its source
      run: (f) => run("unstage", changePaths(f), { label: t("git.unstage") }),
    };
    const discard: FileAction = {
      text: t("git.discard.changes"),
      label: (path) => t("git.discard.file", { path }),
      run: (f) => setDiscarding({ label: f.path, paths: [f.path] }),
    };
    const stage: FileAction = { text: t("git.stage"), label: (path) => t("git.stage.file", { path }), run: (f) => run("stage", [f.path], stageOp) };
    return { conflicts: [resolve], staged: [unstage], changes: [discard, stage] };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [t, run]);
  const openWorking = useMemo(() => (f: GitFileStatus) => openDiff(f.path, false), [openDiff]);
  const openStaged = useMemo(() => (f: GitFileStatus) => openDiff(f.path, true, f.origPath || undefined), [openDiff]);
  const changed = status.unstaged;
  return (
    <>
      {status.conflicted.length > 0 && (
        <FileSection
          root={root}
          title={t("git.section.conflicts")}
          files={status.conflicted}
          letter={conflictLetters}
          letterTitle={conflictTitle}
          tree={tree}
          actions={actions.conflicts}
          warning
          onOpen={openWorking}
        />
      )}
      <FileSection
        root={root}
        title={t("git.section.staged")}
        files={status.staged}
        letter={indexLetter}
        tree={tree}
        actions={actions.staged}
        empty={t("git.staged.empty")}
        onOpen={openStaged}
        head={
          <button
            type="button"
            className="orv-git__action"
            onClick={() =>
              run(
                "unstage",
                status.staged.flatMap(changePaths),
                { label: t("git.unstageAll") },
              )
            }
          >
            {t("git.unstageAll")}
          </button>
        }
      />
      <FileSection
        root={root}
        title={t("git.section.changes")}
        files={changed}
        letter={worktreeLetter}
        tree={tree}
        actions={actions.changes}
        empty={t("git.changes.empty")}
        onOpen={openWorking}
        head={
          <>
            <button
              type="button"
              className="orv-git__action"
              onClick={() => setDiscarding({ label: t("git.discardAll.label", { count: changed.length }), paths: changed.map((f) => f.path) })}
            >
              {t("git.discardAll")}
            </button>
            <button
              type="button"
              className="orv-git__action"
              onClick={() =>
                run(
                  "stage",
                  changed.map((f) => f.path),
                  { label: t("git.stageAll") },
                )
              }
            >
              {t("git.stageAll")}
            </button>
          </>
        }
      />
      {discarding && (
        <div className="orv-git__confirm" role="alertdialog" aria-label={t("git.confirm.cannotUndo")}>
          <p>
            {t("git.confirm.cannotUndo")} <strong>{discarding.label}</strong>
          </p>
          <div className="orv-git__form-actions">
            <button type="button" onClick={() => setDiscarding(null)}>
              {t("common.cancel")}
            </button>
            <button
              type="button"
              className="orv-git__danger"
              onClick={() => {
                const paths = discarding.paths;
                setDiscarding(null);
                run("discard", paths, { label: t("git.discard.op"), notice: t("git.discard.done") });
              }}
            >
              {t("git.discard.changes")}
            </button>
          </div>
        </div>
      )}
    </>
  );
}
