import { useState } from "react";

import type { GitWorktree } from "@/lib/git";
import { lastComponent, suggestWorktreePath } from "@/lib/git";
import { useI18n } from "@/lib/i18n";
import { IconButton } from "@/components/shared";

import { useMenu, composing } from "./useMenu";
import type { RunOptions } from "./useChangeRunner";

interface Props {
  root: string;
  worktrees: readonly GitWorktree[];
  /** The selected worktree's path; null is the workspace folder itself. */
  selected: string | null;
  onSelect: (path: string | null) => void;
  add: (arg: { path: string; branch: string; createBranch: boolean }, options: RunOptions) => Promise<boolean>;
  remove: (arg: { path: string; force: boolean }, options: RunOptions) => Promise<boolean>;
}

const same = (a: string, b: string) => a.replace(/\/+$/, "") === b.replace(/\/+$/, "");

/** The worktree chip: its menu of worktrees, their removal (with force) and the form of a new one. */
export function WorktreeRow({ root, worktrees, selected, onSelect, add, remove }: Props) {
  const { t } = useI18n();
  const menu = useMenu();
  const [form, setForm] = useState<{ branch: string; path: string; edited: boolean } | null>(null);
  const [removing, setRemoving] = useState<GitWorktree | null>(null);
  const folder = selected ?? root;
  const chipName = lastComponent(folder);
  const suggestion = form ? suggestWorktreePath(worktrees, root, form.branch) : "";
  const path = form ? (form.edited ? form.path : suggestion) : "";

  const create = () => {
    if (!form || form.branch.trim() === "") return;
    const branch = form.branch.trim();
    const target = path || suggestion;
    const name = lastComponent(target);
    void add(
      { path: target, branch, createBranch: true },
      {
        label: t("git.wt.createOp", { name }),
        notice: t("git.wt.created", { name }),
        on: root,
        then: () => {
          setForm(null);
          menu.setOpen(false);
        },
      },
    );
  };
  const confirmRemove = (force: boolean) => {
    if (!removing) return;
    const target = removing;
    const name = lastComponent(target.path);
    void remove(
      { path: target.path, force },
      {
        label: t("git.wt.removeOp", { name }),
        notice: t("git.wt.removed", { name }),
        on: root,
        then: () => {
          setRemoving(null);
          if (selected != null && same(selected, target.path)) onSelect(null);
        },
      },
    );
  };
  const keys = (e: React.KeyboardEvent) => {
    if (e.key === "Enter" && !composing(e)) create();
    else if (e.key === "Escape") setForm(null);
  };

  return (
    <div className="orv-git__worktree" ref={menu.box}>
      <button
        type="button"
        className="orv-git__chip"
        title={selected ? `${t("git.wt.current", { name: chipName })}\n${selected}` : t("git.wt.switch")}
        aria-haspopup="menu"
        aria-expanded={menu.open}
        onClick={menu.toggle}
      >
        {chipName} <span className="orv-git__count">{worktrees.length}</span>
      </button>
      {menu.open && (
        <div className="orv-git__menu" role="menu" aria-label={t("git.wt.menu")}>
          {worktrees.map((w) => {
            const own = same(w.path, root);
            const isSelected = same(w.path, folder);
            const name = lastComponent(w.path);
            return (
              <div key={w.path} className="orv-git__menu-row">
                <button
                  type="button"
                  role="menuitem"
                  className="orv-git__menu-item"
                  disabled={isSelected}
                  title={w.path}
                  onClick={() => {
                    menu.setOpen(false);
                    onSelect(own ? null : w.path);
                  }}
                >
                  <span className="orv-git__check">{isSelected ? "✓" : ""}</span>
                  <span className="orv-git__menu-name">{name}</span>
                  {w.isMain && <span className="orv-git__tag">{t("git.wt.main")}</span>}
                  {own && <span className="orv-git__tag">{t("git.wt.workspace")}</span>}
                  <span className="orv-git__muted">{w.branch || t("git.wt.detached")}</span>
                </button>
                {!w.isMain && !own && (
                  <IconButton className="orv-git__icon orv-git__icon--remove" label={t("git.wt.remove", { name })} onClick={() => setRemoving(w)} />
                )}
              </div>
            );
          })}
          {form ? (
            <div className="orv-git__form">
              <input
                autoFocus
                className="orv-git__input"
                placeholder={t("git.wt.branchPlaceholder")}
                aria-label={t("git.wt.branchPlaceholder")}
                value={form.branch}
                onChange={(e) => setForm({ ...form, branch: e.target.value })}
                onKeyDown={keys}
              />
              <input
                className="orv-git__input"
                placeholder={t("git.wt.pathPlaceholder")}
                aria-label={t("git.wt.pathPlaceholder")}
                value={path}
                onChange={(e) => setForm({ ...form, path: e.target.value, edited: true })}
                onKeyDown={keys}
              />
              <div className="orv-git__form-actions">
                <button type="button" onClick={() => setForm(null)}>
                  {t("common.cancel")}
                </button>
                <button type="button" className="orv-git__primary" disabled={form.branch.trim() === ""} onClick={create}>
                  {t("git.wt.create")}
                </button>
              </div>
            </div>
          ) : (
            <button type="button" role="menuitem" className="orv-git__menu-item" onClick={() => setForm({ branch: "", path: "", edited: false })}>
              {t("git.wt.new")}
            </button>
          )}
        </div>
      )}
      {removing && (
        <div className="orv-git__confirm" role="alertdialog" aria-label={t("git.wt.removeConfirm", { name: lastComponent(removing.path) })}>
          <p>{t("git.wt.removeConfirm", { name: lastComponent(removing.path) })}</p>
          <div className="orv-git__form-actions">
            <button type="button" onClick={() => setRemoving(null)}>
              {t("common.cancel")}
            </button>
            <button type="button" className="orv-git__danger" onClick={() => confirmRemove(false)}>
              {t("git.wt.remove.confirm")}
            </button>
            <button type="button" className="orv-git__danger" title={t("git.wt.forceHint")} onClick={() => confirmRemove(true)}>
              {t("git.wt.forceRemove")}
            </button>
          </div>
        </div>
      )}
    </div>
  );
}
