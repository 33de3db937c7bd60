import type { GitRepoSummary } from "@/lib/git";
import { lastComponent } from "@/lib/git";
import { useI18n } from "@/lib/i18n";
import { IconButton } from "@/components/shared";

import { useMenu } from "./useMenu";

interface Props {
  root: string;
  repos: readonly GitRepoSummary[];
  onSelectRepo?: (root: string) => void;
  isRepo: boolean;
  tree: boolean;
  onToggleTree: () => void;
  /** Opens the commit graph; without it (or inline) the button is not shown. */
  onOpenGraph?: () => void;
  refreshing: boolean;
  onRefresh: () => void;
  onClose?: () => void;
}

/** The panel's head: the repository (a menu when there are several), the view toggle, refresh and close. */
export function PanelHeader({ root, repos, onSelectRepo, isRepo, tree, onToggleTree, onOpenGraph, refreshing, onRefresh, onClose }: Props) {
  const { t } = useI18n();
  const menu = useMenu();
  const name = repos.find((r) => r.root === root)?.name ?? lastComponent(root);
  return (
    <div className="orv-git__header">
      {repos.length >= 2 ? (
        <div className="orv-git__repo" ref={menu.box}>
          <button
            type="button"
            className="orv-git__repo-button"
            title={t("git.repo.select")}
            aria-haspopup="menu"
            aria-expanded={menu.open}
            onClick={menu.toggle}
          >
            {name}
          </button>
          {menu.open && (
            <div className="orv-git__menu" role="menu" aria-label={t("git.repo.menu")}>
              {repos.map((r) => (
                <button
                  key={r.root}
                  type="button"
                  role="menuitem"
                  className="orv-git__menu-item"
                  disabled={r.root === root}
                  onClick={() => {
                    menu.setOpen(false);
                    onSelectRepo?.(r.root);
                  }}
                >
                  <span className="orv-git__check">{r.root === root ? "✓" : ""}</span>
                  <span className="orv-git__menu-name">{r.name}</span>
                  <span className="orv-git__muted">{r.branch || t("git.wt.detached")}</span>
                  {r.changedCount > 0 && <span className="orv-git__count">{r.changedCount}</span>}
                </button>
              ))}
            </div>
          )}
        </div>
      ) : (
        <span className="orv-git__repo-name" title={t("git.repo.current", { name })}>
          {name}
        </span>
      )}
      <span className="orv-git__spacer" />
      {isRepo && (
        <IconButton
          className={`orv-git__icon orv-git__icon--${tree ? "tree" : "list"}`}
          label={t(tree ? "git.view.toList" : "git.view.toTree")}
          title={t(tree ? "git.view.tree" : "git.view.list")}
          onClick={onToggleTree}
        />
      )}
      {isRepo && onOpenGraph && (
        <IconButton className="orv-git__icon orv-git__icon--graph" label={t("git.tree.open")} title={t("git.tree.tooltip")} onClick={onOpenGraph} />
      )}
      <IconButton
        className="orv-git__icon orv-git__icon--refresh"
        label={t("git.refresh.status")}
        title={t("git.refresh")}
        disabled={refreshing}
        onClick={onRefresh}
      />
      {onClose && <IconButton className="orv-git__icon orv-git__icon--close" label={t("common.close")} onClick={onClose} />}
    </div>
  );
}
