"use client";
// A pull or merge request in the detail pane: state, title, branches, author and times, its
// body, reviews and comments as Markdown written by others, and its files.
import { errorText, openOutsideLink } from "@/lib/client";
import { summarizePrPrompt, useGitPrDetail } from "@/lib/git";
import { useI18n, useLang } from "@/lib/i18n";

import { SafeMarkdown } from "./SafeMarkdown";
import { StateBadge } from "./StateBadge";

const LOCALE = { ko: "ko-KR", ja: "ja-JP", en: "en-US" } as Record<string, string>;

/** A time in the user's locale; an unreadable one unchanged. */
export function showTime(text: string, lang: string): string {
  const at = Date.parse(text);
  if (!text || Number.isNaN(at)) return text;
  return new Date(at).toLocaleString(LOCALE[lang] ?? "en-US", { dateStyle: "medium", timeStyle: "short" });
}

export function PrDetailPane({ root, number, onAskAi }: { root: string; number: number; onAskAi?: (text: string) => void }) {
  const { t } = useI18n();
  const { lang } = useLang();
  const q = useGitPrDetail(root, number);
  if (q.isError) return <div className="orv-gitkpr__error">{errorText(q.error) || t("gitk.detailError")}</div>;
  const pr = q.data;
  if (!pr) return <div className="orv-gitkpr__muted">{t("gitgraph.loading")}</div>;
  const time = (s: string) => showTime(s, lang);
  return (
    <div className="orv-gitkpr">
      <div className="orv-gitkpr__head">
        <StateBadge state={pr.state} draft={pr.isDraft} /> <span className="orv-gitkpr__number">#{pr.number}</span>
      </div>
      <h3 className="orv-gitkpr__title">{pr.title}</h3>
      <div className="orv-gitkpr__meta">
        <code>{pr.headBranch}</code> → <code>{pr.baseBranch}</code> · {pr.author} · {time(pr.createdAt)}
        {pr.mergedAt ? ` · ${t("gitk.prMergedAt", { date: time(pr.mergedAt) })}` : ""}
      </div>
      <div className="orv-gitkpr__meta">
        {t("gitk.filesChanged", { count: pr.changedFiles })} <span className="orv-gitkc__add">+{pr.additions}</span>{" "}
        <span className="orv-gitkc__del">−{pr.deletions}</span>
      </div>
      <div className="orv-gitkc__actions">
        <button type="button" onClick={() => void openOutsideLink(pr.url)}>
          {t("gitk.openInBrowser")}
        </button>
        {onAskAi && (
          <button type="button" onClick={() => onAskAi(summarizePrPrompt(pr))}>
            {t("gitk.aiSummarizePr")}
          </button>
        )}
      </div>
      <SafeMarkdown text={pr.body} base={pr.url} />
      {pr.reviews.length > 0 && (
        <section className="orv-gitkpr__section">
          <h4>{t("gitk.prReviews", { count: pr.reviews.length })}</h4>
          {pr.reviews.map((r, i) => (
            <div key={i} className="orv-gitkpr__item">
              <div className="orv-gitkpr__item-head">
                <strong>{r.author}</strong> {r.state} · {time(r.submittedAt)}
              </div>
              {r.body && <SafeMarkdown text={r.body} base={pr.url} />}
            </div>
          ))}
        </section>
      )}
      <section className="orv-gitkpr__section">
        <h4>{pr.comments.length > 0 ? t("gitk.prComments", { count: pr.comments.length }) : t("gitk.prNoComments")}</h4>
        {pr.comments.map((c, i) => (
          <div key={i} className="orv-gitkpr__item">
            <div className="orv-gitkpr__item-head">
              <strong>{c.author}</strong> · {time(c.createdAt)}
            </div>
            <SafeMarkdown text={c.body} base={c.url || pr.url} />
          </div>
        ))}
      </section>
      <section className="orv-gitkpr__section">
        <h4>{t("gitk.filesChanged", { count: pr.files.length })}</h4>
        {pr.files.map((f) => (
          <div key={f.path} className="orv-gitkpr__file">
            <span className="orv-gitkc__path">{f.path}</span> <span className="orv-gitkc__add">+{f.additions}</span>{" "}
            <span className="orv-gitkc__del">−{f.deletions}</span>
          </div>
        ))}
      </section>
    </div>
  );
}
