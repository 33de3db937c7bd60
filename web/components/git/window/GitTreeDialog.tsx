"use client";
// The commit-graph dialog ("git tree") of the status bar's branch chip: branches on the left,
// the searchable graph on the right; a double-click on a branch checks out its target.
import { useQueryClient } from "@tanstack/react-query";
import { useEffect, useState } from "react";

import { errorText } from "@/lib/client";
import { runGitChange, useGitGraph } from "@/lib/git";
import { useI18n } from "@/lib/i18n";

import { BranchTree } from "./BranchTree";
import { RowContent, useGraphRows } from "./rows";
import "./window.css";

export function GitTreeDialog({ root, branch, onClose }: { root: string; branch: string; onClose(): void }) {
  const { t } = useI18n();
  const queryClient = useQueryClient();
  const graph = useGitGraph(root);
  const [query, setQuery] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [checkingOut, setCheckingOut] = useState(false);
  const commits = graph.data?.commits;
  const branches = graph.data?.branches ?? [];
  const { layout, shown: rows } = useGraphRows(commits, query);
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => e.key === "Escape" && onClose();
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [onClose]);

  const checkout = async (name: string) => {
    setCheckingOut(true);
    try {
      const r = await runGitChange(queryClient, root, "checkout", name);
      setError(r.ok ? null : r.output.trim() || t("gittree.checkoutFailed", { name }));
    } catch (e) {
      setError(errorText(e));
    } finally {
      setCheckingOut(false);
    }
  };
  const title = `${branch} — ${t("gittree.suffix")}`;
  return (
    <div className="orv-gittree__backdrop" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
      <div className="orv-gittree" role="dialog" aria-label={title}>
        <div className="orv-gittree__head">
          <span className="orv-gittree__title">{title}</span>
          <button type="button" aria-label={t("common.close")} title={t("common.close")} onClick={onClose}>
            ×
          </button>
        </div>
        <div className="orv-gittree__body">
          <div className="orv-gittree__side">
            <div className="orv-gittree__label">{t("gitgraph.local")}</div>
            <BranchTree
              branches={branches.filter((b) => !b.remote)}
              onPick={(b) => setQuery(b.name)}
              onCheckout={(n) => void checkout(n)}
              checkingOut={checkingOut}
            />
            <div className="orv-gittree__label">{t("gitgraph.remotes")}</div>
            <BranchTree
              branches={branches.filter((b) => b.remote)}
              onPick={(b) => setQuery(b.name)}
              onCheckout={(n) => void checkout(n)}
              checkingOut={checkingOut}
            />
          </div>
          <div className="orv-gittree__main">
            <input
              className="orv-gitkg__search"
              placeholder={t("gitgraph.searchPlaceholder")}
              aria-label={t("gitgraph.searchPlaceholder")}
              value={query}
              onChange={(e) => setQuery(e.target.value)}
            />
            {error && (
              <div className="orv-gittree__error" role="alert">
                {error}
              </div>
            )}
            <div className="orv-gitkg__list">
              {!commits ? (
                <div className="orv-gitkg__muted">{t("gitgraph.loading")}</div>
              ) : rows.length === 0 ? (
                <div className="orv-gitkg__muted">{t("gitgraph.noCommits")}</div>
              ) : (
                rows.map((row) => (
                  <div key={row.commit.hash} className="orv-gitkg__row" data-hash={row.commit.hash}>
                    <RowContent row={row} lanes={layout.lanes} />
                  </div>
                ))
              )}
            </div>
          </div>
        </div>
      </div>
    </div>
  );
}
