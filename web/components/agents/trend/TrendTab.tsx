"use client";
// The inbox panel's "Trend" tab: today's briefing (headline, themes with their momentum and
// evidence, stalled work, next steps), the past briefings, and a refresh that runs it now.
import { useState } from "react";

import { isTrendRunning, refreshTrend, trendHour, useTrendStore } from "@/lib/agents";
import { jsonStorage } from "@/lib/client";
import { useI18n } from "@/lib/i18n";

export function TrendTab({ root, onOpenLink }: { root: string; onOpenLink: (href: string) => void }) {
  const { t } = useI18n();
  const store = useTrendStore(root);
  const [busy, setBusy] = useState(() => isTrendRunning(root));
  const settings = jsonStorage.get<Record<string, unknown>>(`orvane:workspace-settings:${root}`);
  const hour = trendHour(settings?.workTrendHour);
  const refresh = () => {
    setBusy(true);
    void refreshTrend(root).finally(() => setBusy(false));
  };
  const b = store.briefing;
  return (
    <div className="orv-trend" data-testid="trend-tab">
      <div className="orv-trend__bar">
        <span className="orv-trend__sub">
          {b ? `${t("trend.today")} · ${b.day} · ${t("trend.period", { days: b.periodDays })}` : t("trend.schedule", { hour })}
        </span>
        <button type="button" className="orv-inbox__run" disabled={busy} aria-busy={busy} onClick={refresh}>
          {busy ? t("trend.analyzing") : t("trend.refresh")}
        </button>
      </div>
      {!b ? (
        <div className="orv-trend__empty">
          <strong>{t("trend.empty.title")}</strong>
          <p>{t("trend.empty.hint", { hour })}</p>
        </div>
      ) : (
        <>
          <h4 className="orv-trend__headline" data-testid="trend-headline">
            {b.headline || t("trend.headline.fallback")}
          </h4>
          <div className="orv-trend__sub">{t("trend.signals", { ...b.signalCounts })}</div>
          {b.themes.length ? (
            <section>
              <h5>{t("trend.themes")}</h5>
              <ul className="orv-trend__list">
                {b.themes.map((theme) => (
                  <li key={theme.title}>
                    <span className={`orv-trend__momentum orv-trend__momentum--${theme.momentum}`}>{t(`trend.momentum.${theme.momentum}`)}</span>{" "}
                    <strong>{theme.title}</strong>
                    {theme.summary ? <div>{theme.summary}</div> : null}
                    {theme.evidence.length ? (
                      <ul className="orv-trend__evidence">
                        {theme.evidence.map((e, i) => (
                          <li key={i}>
                            {e.relPath ? (
                              <button
                                type="button"
                                className="orv-inbox__link"
                                title={t("trend.evidence.open", { path: e.relPath })}
                                onClick={() => onOpenLink(e.relPath!)}
                              >
                                {e.label}
                              </button>
                            ) : (
                              e.label
                            )}
                          </li>
                        ))}
                      </ul>
                    ) : null}
                  </li>
                ))}
              </ul>
            </section>
          ) : null}
          {b.stalled.length ? (
            <section>
              <h5>{t("trend.stalled")}</h5>
              <ul className="orv-trend__list">
                {b.stalled.map((s) => (
                  <li key={s}>{s}</li>
                ))}
              </ul>
            </section>
          ) : null}
          {b.nextSteps.length ? (
            <section>
              <h5>{t("trend.nextSteps")}</h5>
              <ul className="orv-trend__list" data-testid="trend-steps">
                {b.nextSteps.map((s) => (
                  <li key={s.title}>
                    <span className="orv-trend__horizon">{t(`trend.horizon.${s.horizon}`)}</span> {s.title}
                    {s.why ? <div className="orv-trend__sub">{s.why}</div> : null}
                  </li>
                ))}
              </ul>
              <div className="orv-trend__sub">{t("trend.nextSteps.note")}</div>
            </section>
          ) : null}
        </>
      )}
      {store.history.length ? (
        <section>
          <h5>{t("trend.history")}</h5>
          <ul className="orv-trend__list">
            {store.history.map((h) => (
              <li key={h.day}>
                <span className="orv-trend__sub">{h.day}</span> {h.headline}
                {h.themes.length ? (
                  <span className="orv-trend__sub"> · {h.themes.map((x) => `${x.title} (${t(`trend.momentum.${x.momentum}`)})`).join(", ")}</span>
                ) : null}
              </li>
            ))}
          </ul>
        </section>
      ) : null}
    </div>
  );
}
