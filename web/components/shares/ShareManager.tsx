"use client";
// The share manager: every web share of every workspace on this device as cards, with the
// local status of each item (10 s) and its view count (30 s).
import { useEffect, useMemo, useState } from "react";

import { useEscapeClose } from "@/components/shared";
import { useI18n } from "@/lib/i18n";
import { clearSharedEverywhere, entryKind, localStatus, unpublish, useAllShares, viewCounts, type LocalStatus } from "@/lib/shares";
import { requestReveal } from "@/lib/workspace";

import { ShareCard } from "./ShareCard";
import { shareErrorText } from "./shareErrors";

export function ShareManager({ onClose }: { onClose(): void }) {
  const { t } = useI18n();
  useEscapeClose(onClose);
  const shares = useAllShares();
  const [status, setStatus] = useState<Record<string, LocalStatus>>({});
  const [views, setViews] = useState<Record<string, number> | null | undefined>(undefined);
  const ids = useMemo(() => shares.map((s) => s.shareId), [shares]);
  useEffect(() => {
    let live = true;
    void localStatus(shares).then((s) => live && setStatus(s));
    void viewCounts(ids).then((v) => live && setViews(v));
    return () => {
      live = false;
    };
  }, [shares, ids]);
  return (
    <div className="orv-sharemgr__backdrop" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
      <section className="orv-sharemgr" role="dialog" aria-modal="true" aria-label={t("share.manager.title")}>
        <header className="orv-sharemgr__head">
          <h2>
            {t("share.manager.title")} <span className="orv-sharemgr__count">{shares.length}</span>
          </h2>
          <button type="button" aria-label={t("common.close")} onClick={onClose}>
            {"\u00D7"}
          </button>
        </header>
        {shares.length === 0 ? (
          <p className="orv-sharemgr__empty">
            {t("share.manager.empty.before")}
            <strong>{t("share.manager.empty.share")}</strong>
            {t("share.manager.empty.after")}
          </p>
        ) : (
          <div className="orv-sharemgr__grid">
            {shares.map((s) => (
              <ShareCard
                key={s.shareId}
                entry={s}
                status={status[s.shareId]}
                views={views === undefined ? undefined : views === null ? null : (views[s.shareId] ?? 0)}
                onReveal={() => {
                  requestReveal(s.root, s.relPath, entryKind(s) === "folder" ? "folder" : undefined);
                  onClose();
                }}
                onDelete={async () => {
                  try {
                    await unpublish(s.shareId);
                  } catch (e) {
                    throw new Error(shareErrorText(t, e, t("share.delete.failed")));
                  }
                  clearSharedEverywhere(s.shareId);
                }}
              />
            ))}
          </div>
        )}
      </section>
    </div>
  );
}
