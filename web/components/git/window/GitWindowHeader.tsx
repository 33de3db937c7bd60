"use client";
// The git window's head (a window-drag region): title, repository picker, branch, the sync and
// branch tools, Stash and Pop, the AI menus and Close.
import { type ReactNode, useState } from "react";

import { AI_HELP_ITEMS, AI_PR_ITEMS, type GitRepoSummary } from "@/lib/git";
import { useI18n } from "@/lib/i18n";

import { composing } from "../useMenu";

export type AiMenu = "aiPr" | "aiHelp" | null;

interface Props {
  root: string;
  repos: readonly GitRepoSummary[];
  prCounts: Record<string, number>;
  onSelectRepo?: (root: string) => void;
  repoMenu: boolean;
  setRepoMenu(open: boolean): void;
  aiMenu: AiMenu;
  setAiMenu(menu: AiMenu): void;
  branch: string;
  ahead: number;
  behind: number;
  changed: number;
  hasStash: boolean;
  busy: ReadonlySet<string>;
  run(name: "fetch" | "pull" | "push" | "stashPush" | "stashPop" | "createBranch", arg?: string): Promise<boolean>;
  onAgentPr?: (key: string, suffix: string) => void;
  onAskHelp?: (question: string) => void;
  onClose(): void;
}

export function GitWindowHeader(p: Props) {
  const { t } = useI18n();
  const [branchOpen, setBranchOpen] = useState(false);
  const [name, setName] = useState("");
  const current = p.repos.find((r) => r.root === p.root) ?? p.repos[0];
  const label = (r: GitRepoSummary) => t("gitk.repoOptionStatus", { name: r.name, prCount: p.prCounts[r.root] ?? 0, changedCount: r.changedCount });
  const create = () => {
    const trimmed = name.trim();
    if (trimmed === "") return;
    void p.run("createBranch", trimmed).then((ok) => {
      if (!ok) return;
      setName("");
      setBranchOpen(false);
    });
  };
  return (
    <header className="orv-gitwin__head" data-orvane-drag-region="deep">
      <span className="orv-gitwin__title">Git</span>
      {p.repos.length > 1 && current && (
        <div className="orv-gitwin__repo" data-menu-box>
          <button
            type="button"
            className="orv-gitwin__repo-trigger"
            aria-label={label(current)}
            aria-expanded={p.repoMenu}
            onClick={() => p.setRepoMenu(!p.repoMenu)}
          >
            {current.name} <span className="orv-gitwin__muted">PR/MR {p.prCounts[current.root] ?? 0}</span>{" "}
            <span className="orv-gitwin__muted">Changed {current.changedCount}</span>
          </button>
          {p.repoMenu && (
            <div className="orv-gitwin__menu" role="menu" aria-label={t("gitk.repoSelect")}>
              {p.repos.map((r) => (
                <button
                  key={r.root}
                  type="button"
                  role="menuitem"
                  aria-checked={r.root === p.root}
                  onClick={() => {
                    p.setRepoMenu(false);
                    if (r.root !== p.root) p.onSelectRepo?.(r.root);
                  }}
                >
                  {label(r)}
                </button>
              ))}
            </div>
          )}
        </div>
      )}
      <span className="orv-gitwin__branch">{p.branch}</span>
      <div className="orv-gitwin__tools">
        <button type="button" disabled={p.busy.has("fetch")} onClick={() => void p.run("fetch")}>
          {t("gitk.fetch")}
        </button>
        <button type="button" disabled={p.busy.has("pull")} onClick={() => void p.run("pull")}>
          {t("gitk.pull")}
          {p.behind > 0 && ` ${p.behind}`}
        </button>
        <button type="button" disabled={p.busy.has("push")} onClick={() => void p.run("push")}>
          {t("gitk.push")}
          {p.ahead > 0 && ` ${p.ahead}`}
        </button>
        <div className="orv-gitwin__popover-box">
          <button type="button" aria-expanded={branchOpen} onClick={() => setBranchOpen((v) => !v)}>
            {t("gitk.branch")}
          </button>
          {branchOpen && (
            <div className="orv-gitwin__popover">
              <input
                autoFocus
                placeholder={t("gitk.newBranchPlaceholder")}
                aria-label={t("gitk.newBranchPlaceholder")}
                value={name}
                onChange={(e) => setName(e.target.value)}
                onKeyDown={(e) => {
                  if (e.key === "Enter" && !composing(e)) create();
                  if (e.key === "Escape") {
                    e.stopPropagation();
                    setBranchOpen(false);
                  }
                }}
              />
              <button type="button" disabled={name.trim() === "" || p.busy.has("createBranch")} onClick={create}>
                {t("gitk.createBranch")}
              </button>
            </div>
          )}
        </div>
        <button
          type="button"
          title={t("gitk.stashTitle")}
          disabled={p.changed === 0 || p.busy.has("stashPush")}
          onClick={() => void p.run("stashPush", "")}
        >
          {t("gitk.stash")}
        </button>
        <button type="button" title={t("gitk.popTitle")} disabled={!p.hasStash || p.busy.has("stashPop")} onClick={() => void p.run("stashPop")}>
          {t("gitk.pop")}
        </button>
      </div>
      <span className="orv-gitwin__spacer" />
      {p.onAgentPr && (
        <Menu label={t("gitk.aiPr")} open={p.aiMenu === "aiPr"} onToggle={() => p.setAiMenu(p.aiMenu === "aiPr" ? null : "aiPr")}>
          {AI_PR_ITEMS.map((item) => (
            <button key={item.key} type="button" role="menuitem" onClick={() => (p.setAiMenu(null), p.onAgentPr!(t(item.key), item.suffix))}>
              {t(item.key)}
            </button>
          ))}
        </Menu>
      )}
      {p.onAskHelp && (
        <Menu label={t("gitk.aiHelp")} open={p.aiMenu === "aiHelp"} onToggle={() => p.setAiMenu(p.aiMenu === "aiHelp" ? null : "aiHelp")}>
          {AI_HELP_ITEMS.map((item) => (
            <button key={item.key} type="button" role="menuitem" onClick={() => (p.setAiMenu(null), p.onAskHelp!(item.question))}>
              {t(item.key)}
            </button>
          ))}
        </Menu>
      )}
      <button type="button" className="orv-gitwin__close" onClick={p.onClose}>
        {t("common.close")}
      </button>
    </header>
  );
}

function Menu({ label, open, onToggle, children }: { label: string; open: boolean; onToggle(): void; children: ReactNode }) {
  return (
    <div className="orv-gitwin__popover-box" data-menu-box>
      <button type="button" aria-haspopup="menu" aria-expanded={open} onClick={onToggle}>
        {label} ▾
      </button>
      {open && (
        <div className="orv-gitwin__menu" role="menu" aria-label={label}>
          {children}
        </div>
      )}
    </div>
  );
}
