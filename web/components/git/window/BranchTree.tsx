"use client";
// Branches grouped into folders by their first "/": a click picks a branch, a double-click
// checks out its target (never the current branch, never while a checkout runs), and where the
// caller keeps a selection each row has its toggle.
import { useState } from "react";

import { checkoutTarget, groupBranches, type GitBranch } from "@/lib/git";
import { useI18n } from "@/lib/i18n";

interface Props {
  branches: readonly GitBranch[];
  onPick(branch: GitBranch): void;
  onCheckout(target: string): void;
  checkingOut: boolean;
  selected?: ReadonlySet<string>;
  onToggle?: (branch: GitBranch) => void;
}

export function BranchTree({ branches, onPick, onCheckout, checkingOut, selected, onToggle }: Props) {
  const [closed, setClosed] = useState<ReadonlySet<string>>(new Set());
  const row = (branch: GitBranch, label: string, nested: boolean) => (
    <BranchRow
      key={branch.name}
      branch={branch}
      label={label}
      nested={nested}
      onPick={onPick}
      onCheckout={checkingOut || branch.current ? undefined : () => onCheckout(checkoutTarget(branch))}
      selected={selected?.has(branch.name)}
      onToggle={onToggle}
    />
  );
  return (
    <div className="orv-gitkside__branches">
      {groupBranches(branches).map((g) => {
        if (g.kind === "branch") return row(g.branch, g.label, false);
        const open = !closed.has(g.name);
        return (
          <div key={`folder:${g.name}`} className="orv-gitkside__folder">
            <button
              type="button"
              className="orv-gitkside__folder-row"
              aria-expanded={open}
              onClick={() =>
                setClosed((prev) => {
                  const next = new Set(prev);
                  if (open) next.add(g.name);
                  else next.delete(g.name);
                  return next;
                })
              }
            >
              <span className="orv-gitkside__caret">{open ? "▾" : "▸"}</span>
              <span className="orv-gitkside__folder-name">{g.name}</span>
              <span className="orv-gitkside__count">{g.branches.length}</span>
            </button>
            {open && g.branches.map((b) => row(b.branch, b.label, true))}
          </div>
        );
      })}
    </div>
  );
}

function BranchRow({
  branch,
  label,
  nested,
  onPick,
  onCheckout,
  selected,
  onToggle,
}: {
  branch: GitBranch;
  label: string;
  nested: boolean;
  onPick(branch: GitBranch): void;
  onCheckout?: () => void;
  selected?: boolean;
  onToggle?: (branch: GitBranch) => void;
}) {
  const { t } = useI18n();
  return (
    <div className={`orv-gitkside__branch${branch.current ? " orv-gitkside__branch--current" : ""}${nested ? " orv-gitkside__branch--nested" : ""}`}>
      {onToggle && (
        <input
          type="checkbox"
          className="orv-gitkside__toggle"
          checked={selected === true}
          aria-label={t("gitk.branchBatch.toggle", { name: branch.name })}
          title={t("gitk.branchBatch.toggle", { name: branch.name })}
          onChange={() => onToggle(branch)}
        />
      )}
      <button
        type="button"
        className="orv-gitkside__branch-name"
        data-branch={branch.name}
        title={t("gitgraph.branch.doubleClick", { name: branch.name })}
        onClick={() => onPick(branch)}
        onDoubleClick={onCheckout}
      >
        {label}
      </button>
    </div>
  );
}
