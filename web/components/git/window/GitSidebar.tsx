"use client";
// The git window's reference sidebar: the filter (which also searches the open requests), then
// Local, Remotes, the open requests, Tags, Stashes and Worktrees, with the branch batch.
import { useMemo, useState } from "react";

import type { GitBranch, GitStashEntry, GitTag, GitWorktree, PrList, PullRequest } from "@/lib/git";
import { useI18n } from "@/lib/i18n";

import { BatchBar } from "./BatchBar";
import { BranchTree } from "./BranchTree";
import { Section } from "./Section";
import { StateBadge } from "./StateBadge";

export interface SidebarProps {
  root: string;
  filter: string;
  onFilter(text: string): void;
  branches: readonly GitBranch[];
  requests: { list: PrList | undefined; loading: boolean; searching: boolean; searched: PrList | undefined };
  tags: readonly GitTag[];
  stashes: readonly GitStashEntry[];
  worktrees: readonly GitWorktree[];
  checkingOut: boolean;
  creatingWorktrees: boolean;
  onPickBranch(branch: GitBranch): void;
  onCheckout(target: string): void;
  onPickTag(tag: GitTag): void;
  onPickRequest(pr: PullRequest): void;
  onStash(op: "stashApply" | "stashPop" | "stashDrop", ref: string): void;
  /** Answers whether the selection should be emptied. */
  onCreateWorktrees(branches: readonly GitBranch[]): Promise<boolean>;
  onAskBatch?: (kind: "compare" | "plan", branches: readonly GitBranch[]) => void;
}

const has = (text: string, q: string) => text.toLowerCase().includes(q);

export function GitSidebar(p: SidebarProps) {
  const { t } = useI18n();
  const q = p.filter.trim().toLowerCase();
  const [picked, setPicked] = useState<ReadonlySet<string>>(new Set());
  const [dropping, setDropping] = useState<string | null>(null);
  const visible = useMemo(() => p.branches.filter((b) => has(b.name, q)), [p.branches, q]);
  const local = visible.filter((b) => !b.remote);
  const remote = visible.filter((b) => b.remote);
  const selected = p.branches.filter((b) => picked.has(b.name));
  const toggle = (b: GitBranch) =>
    setPicked((prev) => {
      const next = new Set(prev);
      if (!next.delete(b.name)) next.add(b.name);
      return next;
    });
  const worktreeCount = selected.filter((b) => !b.remote && !b.current).length;

  const searching = q !== "";
  const shownList = searching ? p.requests.searched : p.requests.list;
  const provider = p.requests.list?.provider ?? shownList?.provider ?? null;
  const countText = p.requests.loading || (searching && p.requests.searching) ? "…" : !provider ? "–" : String(shownList?.items.length ?? 0);
  const tree = (branches: readonly GitBranch[]) => (
    <BranchTree
      branches={branches}
      onPick={p.onPickBranch}
      onCheckout={p.onCheckout}
      checkingOut={p.checkingOut}
      selected={picked}
      onToggle={toggle}
    />
  );
  return (
    <aside className="orv-gitkside">
      <input
        className="orv-gitkside__filter"
        placeholder={t("gitk.filterPlaceholder")}
        aria-label={t("gitk.filterPlaceholder")}
        value={p.filter}
        onChange={(e) => p.onFilter(e.target.value)}
      />
      <BatchBar
        selected={selected}
        visible={visible}
        onClear={() => setPicked(new Set())}
        onSelectVisible={(on) =>
          setPicked((prev) => {
            const next = new Set(prev);
            for (const b of visible) {
              if (on) next.add(b.name);
              else next.delete(b.name);
            }
            return next;
          })
        }
        worktreeCount={worktreeCount}
        creating={p.creatingWorktrees}
        onCreateWorktrees={() => void p.onCreateWorktrees(selected).then((clear) => clear && setPicked(new Set()))}
        onCompare={p.onAskBatch ? () => p.onAskBatch!("compare", selected) : undefined}
        onPlan={p.onAskBatch ? () => p.onAskBatch!("plan", selected) : undefined}
      />
      <div className="orv-gitkside__scroll">
        <Section title={t("gitgraph.local")} index={0}>
          {tree(local)}
        </Section>
        <Section title={t("gitgraph.remotes")} index={1}>
          {tree(remote)}
        </Section>
        <Section title={t("gitk.prs")} count={countText} index={2}>
          {searching && <div className="orv-gitkside__hint">{p.requests.searching ? t("gitgraph.loading") : t("gitk.prSearchScope")}</div>}
          {!provider && !p.requests.loading ? (
            <div className="orv-gitkside__muted">{t("gitk.prProviderNone")}</div>
          ) : shownList && shownList.items.length === 0 && !p.requests.loading ? (
            <div className="orv-gitkside__muted">{t("gitk.prEmpty")}</div>
          ) : (
            shownList?.items.map((pr) => (
              <button key={pr.number} type="button" className="orv-gitkside__pr" title={pr.title} onClick={() => p.onPickRequest(pr)}>
                <span className="orv-gitkside__pr-number">#{pr.number}</span>
                <span className="orv-gitkside__pr-title">{pr.title}</span>
                {(pr.state || pr.isDraft) && <StateBadge state={pr.state} draft={pr.isDraft} />}
              </button>
            ))
          )}
        </Section>
        <Section title={t("gitk.tags")} index={3}>
          {p.tags
            .filter((tag) => has(tag.name, q))
            .map((tag) => (
              <button key={tag.name} type="button" className="orv-gitkside__row" onClick={() => p.onPickTag(tag)}>
                {tag.name}
              </button>
            ))}
        </Section>
        <Section title={t("gitk.stashes")} index={4}>
          {p.stashes
            .filter((s) => has(s.message, q))
            .map((s) => (
              <div key={s.ref} className="orv-gitkside__stash" title={`${s.ref} — ${s.message}`}>
                <span className="orv-gitkside__stash-message">{s.message}</span>
                <button type="button" onClick={() => p.onStash("stashApply", s.ref)}>
                  {t("gitk.stashApply")}
                </button>
                <button type="button" onClick={() => p.onStash("stashPop", s.ref)}>
                  {t("gitk.stashPop")}
                </button>
                {dropping === s.ref ? (
                  <button
                    type="button"
                    className="orv-gitkside__danger"
                    onClick={() => {
                      setDropping(null);
                      p.onStash("stashDrop", s.ref);
                    }}
                  >
                    {t("gitk.stashDropConfirm")}
                  </button>
                ) : (
                  <button type="button" aria-label={t("gitk.stashDrop")} title={t("gitk.stashDrop")} onClick={() => setDropping(s.ref)}>
                    ✕
                  </button>
                )}
              </div>
            ))}
        </Section>
        <Section title={t("gitk.worktrees")} index={5}>
          {p.worktrees
            .filter((w) => has(w.branch, q) || has(w.path, q))
            .map((w) => (
              <div key={w.path} className="orv-gitkside__worktree" title={w.path}>
                <span>{w.branch || w.head.slice(0, 7)}</span>
                {w.isMain && <span className="orv-gitkside__badge">{t("gitk.wtMain")}</span>}
                {w.path === p.root && (
                  <span className="orv-gitkside__mine" aria-hidden="true">
                    ●
                  </span>
                )}
              </div>
            ))}
        </Section>
      </div>
    </aside>
  );
}
