"use client";

import { useEffect, useRef, useState } from "react";

import { useI18n } from "@/lib/i18n";
import { defaultChoice, normaliseWorktreeName, worktreeTargets, type WorktreeRequest } from "@/lib/terminal";

export interface TerminalWorktreePromptProps {
  request: WorktreeRequest;
  status: "idle" | "creating";
  error: string | null;
  onOpenSameFolder(): void;
  onOpenWorktree(cwd: string): void;
  onCreateWorktree(request: WorktreeRequest): void;
  onClose(): void;
}

/** Asks where a new terminal in a folder other terminals use should start. */
export function TerminalWorktreePrompt({
  request,
  status,
  error,
  onOpenSameFolder,
  onOpenWorktree,
  onCreateWorktree,
  onClose,
}: TerminalWorktreePromptProps) {
  const { t } = useI18n();
  const [typed, setTyped] = useState(request.name);
  const first = useRef<HTMLButtonElement | null>(null);
  const creating = status === "creating";
  const name = normaliseWorktreeName(typed);
  const target = name ? worktreeTargets(request.repoRoot, request.sourceCwd, name) : null;
  // a repository always has its main worktree: the list is offered when there are others
  const list = request.worktrees.length > 1 ? request.worktrees : [];
  const chosen = defaultChoice(request);

  useEffect(() => first.current?.focus(), []);
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => e.key === "Escape" && !creating && onClose();
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [creating, onClose]);

  const title = list.length > 0 ? t("terminal.worktree.selectTitle") : t("terminal.worktree.title");
  return (
    <div
      className="orv-termwt"
      role="dialog"
      aria-modal="true"
      aria-label={title}
      onMouseDown={(e) => e.target === e.currentTarget && !creating && onClose()}
    >
      <form
        className="orv-termwt__panel"
        onSubmit={(e) => {
          e.preventDefault();
          if (target && !creating) onCreateWorktree({ ...request, ...target });
        }}
      >
        <h2 className="orv-termwt__title">{title}</h2>
        {list.length > 0 ? (
          <>
            <p className="orv-termwt__desc">{t("terminal.worktree.selectDescription", { count: list.length })}</p>
            <div className="orv-termwt__list" aria-label={t("terminal.worktree.available")}>
              {list.map((w) => (
                <button
                  key={w.path}
                  ref={w === chosen ? first : undefined}
                  type="button"
                  className="orv-termwt__choice"
                  disabled={creating}
                  onClick={() => onOpenWorktree(w.cwd)}
                >
                  <span className="orv-termwt__branch">{w.branch || w.name}</span>
                  <span className="orv-termwt__path">{w.path}</span>
                  {w === chosen && <span className="orv-termwt__badge">{t("terminal.worktree.default")}</span>}
                  {w.isCurrent && <span className="orv-termwt__badge">{t("terminal.worktree.current")}</span>}
                  {w.isMain && <span className="orv-termwt__badge">{t("terminal.worktree.main")}</span>}
                </button>
              ))}
            </div>
            <div className="orv-termwt__sep">{t("terminal.worktree.orCreate")}</div>
          </>
        ) : (
          <>
            <p className="orv-termwt__desc">{t("terminal.worktree.description", { count: request.terminalCount })}</p>
            <p className="orv-termwt__hint">{t("terminal.worktree.hint")}</p>
            <button ref={first} type="button" className="orv-termwt__same" disabled={creating} onClick={onOpenSameFolder}>
              {t("terminal.worktree.sameFolder")}
            </button>
          </>
        )}
        <label className="orv-termwt__field">
          <span>{t("terminal.worktree.name")}</span>
          <input
            value={typed}
            maxLength={80}
            placeholder={t("terminal.worktree.namePlaceholder")}
            aria-invalid={name ? undefined : "true"}
            disabled={creating}
            onChange={(e) => setTyped(e.target.value)}
          />
        </label>
        <dl className="orv-termwt__target">
          <dt>{t("terminal.worktree.branch")}</dt>
          <dd>{target?.branch ?? "—"}</dd>
          <dt>{t("terminal.worktree.path")}</dt>
          <dd>{target?.worktreePath ?? "—"}</dd>
        </dl>
        {error && (
          <p className="orv-termwt__error" role="alert">
            {error}
          </p>
        )}
        <button type="submit" className="orv-termwt__create" disabled={!target || creating}>
          {creating ? t("terminal.worktree.creating") : t("terminal.worktree.create")}
        </button>
      </form>
    </div>
  );
}
