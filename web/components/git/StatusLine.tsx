import { useState } from "react";

import type { GitBranch, GitStatus } from "@/lib/git";
import { changedCount } from "@/lib/git";
import { useI18n } from "@/lib/i18n";

import { composing } from "./useMenu";
import type { RunOptions } from "./useChangeRunner";

interface Props {
  status: GitStatus;
  menu: { open: boolean; setOpen: (open: boolean) => void; toggle: () => void; box: React.RefObject<HTMLDivElement | null> };
  branches: readonly GitBranch[] | undefined;
  checkout: (name: string, options: RunOptions) => void;
  createBranch: (name: string, options: RunOptions) => void;
}

/** The branch chip with its menu (switching, a new branch), the ahead and behind counts and the changed count. */
export function StatusLine({ status, menu, branches, checkout, createBranch }: Props) {
  const { t } = useI18n();
  const [naming, setNaming] = useState(false);
  const [name, setName] = useState("");
  const count = changedCount(status);
  const ahead = status.ahead > 0 ? t("git.status.ahead", { count: status.ahead }) : null;
  const behind = status.behind > 0 ? t("git.status.behind", { count: status.behind }) : null;
  const tip = [status.upstream ? t("git.branch.upstream", { upstream: status.upstream }) : null, ahead, behind].filter(Boolean).join(" · ");
  const local = branches?.filter((b) => !b.remote);
  const close = () => {
    menu.setOpen(false);
    setNaming(false);
    setName("");
  };
  return (
    <div className="orv-git__status">
      <div className="orv-git__branch" ref={menu.box}>
        <button
          type="button"
          className="orv-git__chip"
          title={t("git.branch.switch") + (status.upstream ? ` · ${status.upstream}` : "")}
          aria-haspopup="menu"
          aria-expanded={menu.open}
          onClick={menu.toggle}
        >
          {status.branch || t("git.branch.none")}
        </button>
        {menu.open && (
          <div className="orv-git__menu" role="menu" aria-label={t("git.branch.menu")}>
            {!local ? (
              <div className="orv-git__muted">{t("git.branch.loading")}</div>
            ) : (
              local.map((b) => (
                <button
                  key={b.name}
                  type="button"
                  role="menuitem"
                  className="orv-git__menu-item"
                  disabled={b.current}
                  onClick={() =>
                    checkout(b.name, {
                      label: t("git.branch.switchOp", { name: b.name }),
                      notice: t("git.branch.switched", { name: b.name }),
                      then: close,
                    })
                  }
                >
                  <span className="orv-git__check">{b.current ? "✓" : ""}</span>
                  <span className="orv-git__menu-name">{b.name}</span>
                </button>
              ))
            )}
            {naming ? (
              <input
                autoFocus
                className="orv-git__input"
                value={name}
                placeholder={t("git.branch.newPlaceholder")}
                aria-label={t("git.branch.newAria")}
                onChange={(e) => setName(e.target.value)}
                onKeyDown={(e) => {
                  if (e.key === "Escape") {
                    e.stopPropagation();
                    setNaming(false);
                  } else if (e.key === "Enter" && !composing(e)) {
                    const n = name.trim();
                    if (n)
                      createBranch(n, { label: t("git.branch.createOp", { name: n }), notice: t("git.branch.created", { name: n }), then: close });
                  }
                }}
              />
            ) : (
              <button type="button" role="menuitem" className="orv-git__menu-item" onClick={() => setNaming(true)}>
                {t("git.branch.new")}
              </button>
            )}
          </div>
        )}
      </div>
      <span className="orv-git__counts" title={tip}>
        {ahead && <span aria-label={ahead}>↑{status.ahead}</span>}
        {behind && <span aria-label={behind}>↓{status.behind}</span>}
        {(ahead || behind) && <span>·</span>}
        <span className="orv-git__changed">{count > 0 ? t("git.status.changed", { count }) : t("git.status.clean")}</span>
      </span>
    </div>
  );
}
