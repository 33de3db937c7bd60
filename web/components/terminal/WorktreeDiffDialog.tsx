"use client";

import { useEffect, useState } from "react";

import { useI18n } from "@/lib/i18n";
import { fileRowKey, groupedFiles, statusLabelKey, statusLetter, type FooterStatusFile, type TerminalGitSource } from "@/lib/terminal";

interface Props {
  source: TerminalGitSource;
  folder: string;
  worktreeName: string;
  linked: boolean;
  branch: string;
  onOpenGit?(): void;
  onClose(): void;
}

const splitPath = (path: string) => {
  const at = path.lastIndexOf("/");
  return at < 0 ? { dir: "", name: path } : { dir: path.slice(0, at + 1), name: path.slice(at + 1) };
};

/** What changed in one worktree: its files by group, and the chosen file's diff. */
export function WorktreeDiffDialog({ source, folder, worktreeName, linked, branch, onOpenGit, onClose }: Props) {
  const { t } = useI18n();
  const status = source.useStatus(folder, true);
  const files = status.data ?? [];
  const [picked, setPicked] = useState<string | null>(null);
  const selected: FooterStatusFile | null = files.find((f) => fileRowKey(f) === picked) ?? files[0] ?? null;
  const diff = source.useFileDiff(folder, selected);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => e.key === "Escape" && onClose();
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [onClose]);

  let body: React.ReactNode;
  if (files.length === 0 && !status.isFetching) body = <p className="orv-termdiff__note">{t("termdiff.clean")}</p>;
  else if (!selected) body = <p className="orv-termdiff__note">{t("termdiff.pick")}</p>;
  else if (diff.error)
    body = <p className="orv-termdiff__note">{diff.error instanceof Error && diff.error.message ? diff.error.message : t("termdiff.loadError")}</p>;
  else if (!diff.data) body = <p className="orv-termdiff__note">{t("termdiff.loading")}</p>;
  else if (diff.data.binary) body = <p className="orv-termdiff__note">{t("termdiff.binary")}</p>;
  else if (!diff.data.text.trim()) body = <p className="orv-termdiff__note">{t("termdiff.noChange")}</p>;
  else body = <source.DiffView diff={diff.data.text} />;

  return (
    <div
      className="orv-termdiff"
      role="dialog"
      aria-modal="true"
      aria-label={t("termdiff.title")}
      onMouseDown={(e) => e.target === e.currentTarget && onClose()}
    >
      <div className="orv-termdiff__panel">
        <div className="orv-termdiff__head">
          <span className="orv-termdiff__title">{t("termdiff.title")}</span>
          <span className="orv-termdiff__worktree" data-linked={linked ? "" : undefined}>
            {worktreeName}
          </span>
          <span className="orv-termdiff__branch">{branch}</span>
          <span className="orv-termdiff__spacer" />
          <button type="button" className="orv-termdiff__refresh" data-spinning={status.isFetching ? "" : undefined} onClick={() => status.refetch()}>
            {t("termdiff.refresh")}
          </button>
          {onOpenGit && (
            <button type="button" className="orv-termdiff__opengit" title={t("termdiff.openGit")} onClick={onOpenGit}>
              {t("termdiff.openGit")}
            </button>
          )}
          <button type="button" className="orv-termdiff__close" aria-label={t("common.close")} onClick={onClose}>
            ×
          </button>
        </div>
        <div className="orv-termdiff__body">
          <div className="orv-termdiff__files" role="listbox">
            {groupedFiles(files).map((g) => (
              <div key={g.group}>
                <div className="orv-termdiff__group">{t(`termdiff.group.${g.group}`)}</div>
                {g.files.map((f) => {
                  const letter = statusLetter(f);
                  const { dir, name } = splitPath(f.path);
                  return (
                    <button
                      key={fileRowKey(f)}
                      type="button"
                      role="option"
                      aria-selected={selected != null && fileRowKey(selected) === fileRowKey(f)}
                      className="orv-termdiff__row"
                      title={f.oldPath ? `${f.oldPath} → ${f.path}` : f.path}
                      onClick={() => setPicked(fileRowKey(f))}
                    >
                      <span className="orv-termdiff__letter" title={t(statusLabelKey(letter))}>
                        {letter}
                      </span>
                      <span className="orv-termdiff__dir">{dir}</span>
                      <span className="orv-termdiff__name">{name}</span>
                    </button>
                  );
                })}
              </div>
            ))}
          </div>
          <div className="orv-termdiff__diff">{body}</div>
        </div>
      </div>
    </div>
  );
}
