"use client";
// The status bar's list of open pull or merge requests.
import type { PrProvider, PullRequest } from "@/lib/git";
import { useI18n, useLang } from "@/lib/i18n";

import { showTime } from "./PrDetailPane";
import "./window.css";

export interface PrListPopoverProps {
  items: readonly PullRequest[];
  provider: PrProvider | null;
  loading: boolean;
  error: string | null;
  onRefresh(): void;
  onClose(): void;
  onOpen(item: PullRequest): void;
}

export function PrListPopover({ items, provider, loading, error, onRefresh, onClose, onOpen }: PrListPopoverProps) {
  const { t } = useI18n();
  const { lang } = useLang();
  return (
    <div className="orv-prlist__backdrop" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
      <div className="orv-prlist" role="dialog" aria-label={t("prlist.title")}>
        <div className="orv-prlist__head">
          <span className="orv-prlist__title">{t("prlist.title")}</span>
          <span className="orv-prlist__count">{t("prlist.openCount", { count: items.length })}</span>
          <button
            type="button"
            className={loading ? "orv-prlist__refresh orv-prlist__refresh--spinning" : "orv-prlist__refresh"}
            disabled={loading}
            aria-label={t("prlist.refresh")}
            title={t("prlist.refresh")}
            onClick={onRefresh}
          >
            ↻
          </button>
          <button type="button" aria-label={t("common.close")} title={t("common.close")} onClick={onClose}>
            ×
          </button>
        </div>
        <div className="orv-prlist__body">
          {error ? (
            <div className="orv-prlist__error">{error}</div>
          ) : loading && items.length === 0 ? (
            <div className="orv-prlist__muted">{t("prlist.loading")}</div>
          ) : items.length === 0 ? (
            <div className="orv-prlist__muted">{t("prlist.empty", { noun: provider === "gitlab" ? "Merge" : "Pull" })}</div>
          ) : (
            items.map((pr) => (
              <button key={pr.number} type="button" className="orv-prlist__item" onClick={() => onOpen(pr)}>
                <span className="orv-prlist__item-title">
                  #{pr.number} {pr.title}
                </span>
                {pr.headBranch && (
                  <span className="orv-prlist__branches">
                    {pr.headBranch} → {pr.baseBranch}
                  </span>
                )}
                <span className="orv-prlist__meta">
                  by {pr.author}
                  {pr.updatedAt ? ` · ${showTime(pr.updatedAt, lang)}` : ""}
                </span>
              </button>
            ))
          )}
        </div>
      </div>
    </div>
  );
}
