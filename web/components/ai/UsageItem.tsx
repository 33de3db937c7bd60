"use client";
// The agents' usage chips in the status bar and the panel each opens: the remaining shares of the
// plan's windows, the details, the agent's open terminals and the provider's usage page.
import { useProviderUsage, planLabel, type ProviderUsage, type UsageProvider } from "@/lib/ai";
import { openOutsideLink, serviceAddress } from "@/lib/client";
import { useI18n } from "@/lib/i18n";
import type { StatusChipProps, StatusItem } from "@/lib/workspace";
import { StatusChip } from "@/components/workspace";

import { chipAccessibleName, chipTitle, chipView, panelNote, rowViews, tooltipLines, updatedText, type ShareView } from "./usageView";
import "./usage.css";

/** An open terminal session that runs an agent. */
export interface AgentSessionView {
  id: string;
  label: string;
  cwd: string;
  status: "running" | "exited";
  provider: UsageProvider;
}

/** Where the chips find the agents' terminal sessions and how one is opened. */
export interface UsageSessions {
  /** A React hook: the open agent sessions. */
  useSessions(): readonly AgentSessionView[];
  open(id: string): void;
}

export interface UsageChipData {
  provider: UsageProvider;
  usage: ProviderUsage | null;
  sessions: readonly AgentSessionView[];
  running: boolean;
  /** Opens a session (and the panel lists them); null where sessions cannot be opened. */
  openSession: ((id: string) => void) | null;
}

const NAMES: Record<UsageProvider, string> = { claude: "Claude", codex: "Codex" };
const noSessions = (): readonly AgentSessionView[] => [];

function AgentIcon({ provider }: { provider: UsageProvider }) {
  return (
    <svg className={`orv-airun__icon orv-airun__icon--${provider}`} width="12" height="12" viewBox="0 0 12 12" aria-hidden="true">
      {provider === "claude" ? (
        <path d="M6 1v10M1 6h10M2.5 2.5l7 7M9.5 2.5l-7 7" stroke="currentColor" strokeWidth="1.4" strokeLinecap="round" />
      ) : (
        <path d="M3 3.5 5.5 6 3 8.5M6.5 8.5H9" fill="none" stroke="currentColor" strokeWidth="1.4" strokeLinecap="round" />
      )}
    </svg>
  );
}

function RunningDot() {
  return (
    <span className="orv-airun" aria-hidden="true">
      <span className="orv-airun__dot" />
      <span className="orv-airun__dot" />
      <span className="orv-airun__dot" />
    </span>
  );
}

function Share({ share, styled }: { share: ShareView; styled: boolean }) {
  return (
    <span className={styled && share.level !== "--ok" ? `orv-statusbar__usage${share.level}` : undefined}>
      <span className="orv-statusbar__usageText">{`${share.pct}% ${share.tag}`}</span>
    </span>
  );
}

function UsageChip({ data, ctx, popover }: StatusChipProps<UsageChipData>) {
  const { t } = useI18n();
  const { provider, usage, running } = data;
  const title = chipTitle(t, provider);
  if (!usage) {
    return (
      <span className="orv-statusbar__anchor">
        <StatusChip
          className={`orv-statusbar__agent orv-statusbar__agent--${provider}`}
          title={title}
          label={title}
          onClick={popover.toggle}
          active={popover.open}
        >
          <AgentIcon provider={provider} />
          {running ? <RunningDot /> : null}
        </StatusChip>
        {popover.open ? <UsagePanel data={data} now={ctx.now} close={popover.close} /> : null}
      </span>
    );
  }
  const view = chipView(t, usage, ctx.now);
  const tooltip = tooltipLines(t, usage, running, ctx.now).join("\n");
  return (
    <span className="orv-statusbar__anchor">
      <StatusChip
        className={`orv-statusbar__usage orv-statusbar__usage--${provider}`}
        title={tooltip}
        label={chipAccessibleName(t, usage, running, ctx.now)}
        onClick={popover.toggle}
        active={popover.open}
      >
        <AgentIcon provider={provider} />
        {running ? <RunningDot /> : null}
        {view.dash || !view.first ? (
          <span className="orv-statusbar__usageText">—</span>
        ) : (
          <>
            <span className={`orv-statusbar__meter orv-statusbar__meter${view.first.level}`} aria-hidden="true">
              <span className="orv-statusbar__meterFill" style={{ width: `${view.first.pct}%` }} />
            </span>
            <span className={`orv-statusbar__usage${view.first.level}`}>
              <span className="orv-statusbar__usageText">{`${view.first.pct}% ${view.first.tag}`}</span>
            </span>
            {view.second ? (
              <span className="orv-statusbar__claude-week">
                <span className="orv-statusbar__usageText">{" · "}</span>
                <Share share={view.second} styled />
              </span>
            ) : null}
          </>
        )}
      </StatusChip>
      {popover.open ? <UsagePanel data={data} now={ctx.now} close={popover.close} /> : null}
    </span>
  );
}

/** The agent's panel, a modal: a click outside closes it, clicks inside do not. */
export function UsagePanel({ data, now, close }: { data: UsageChipData; now: number; close(): void }) {
  const { t } = useI18n();
  const { provider, usage, sessions } = data;
  const rows = usage ? rowViews(t, usage, now) : [];
  const note = panelNote(t, usage, now);
  const plan = planLabel(usage?.plan);
  const page = serviceAddress(provider === "claude" ? "claudeUsagePage" : "codexUsagePage");
  return (
    <div className="orv-cusage__backdrop" onClick={close}>
      <div
        role="dialog"
        aria-modal="true"
        aria-label={NAMES[provider]}
        className={`orv-cusage${provider === "codex" ? " orv-cusage--codex" : ""}`}
        onClick={(e) => e.stopPropagation()}
      >
        <div className="orv-cusage__head">
          <span className="orv-cusage__title">
            <AgentIcon provider={provider} /> {NAMES[provider]}
          </span>
          <span className="orv-cusage__updated">{updatedText(t, usage, now)}</span>
          <button type="button" className="orv-cusage__close" aria-label={t("common.close")} onClick={close}>
            ×
          </button>
        </div>
        {rows.map((row) => (
          <div className="orv-cusage__window" key={row.label}>
            <div className="orv-cusage__row">
              <span>{row.label}</span>
              <span className={`orv-statusbar__usage${row.level}`}>
                <span className="orv-statusbar__usageText">{row.left}</span>
              </span>
            </div>
            <span className={`orv-statusbar__meter orv-statusbar__meter${row.level}`} aria-hidden="true">
              <span className="orv-statusbar__meterFill" style={{ width: `${row.pct}%` }} />
            </span>
            {row.resets ? <div className="orv-cusage__reset">{row.resets}</div> : null}
          </div>
        ))}
        {note ? <div className={rows.length ? "orv-cusage__note" : "orv-cusage__error"}>{note}</div> : null}
        {data.openSession && sessions.length > 0 ? (
          <div className="orv-cusage__sessions">
            <div className="orv-cusage__sessionsHead">{`${t("statusbar.sessions.openTerminals")} (${sessions.length})`}</div>
            {sessions.map((s) => (
              <button
                type="button"
                key={s.id}
                className="orv-cusage__session"
                onClick={() => {
                  close();
                  data.openSession?.(s.id);
                }}
              >
                <span className={`orv-cusage__dot orv-cusage__dot--${s.status}`} aria-hidden="true" />
                <span className="orv-cusage__sessionLabel">{s.label}</span>
                <span className="orv-cusage__sessionCwd">{s.cwd}</span>
              </button>
            ))}
          </div>
        ) : null}
        {provider === "claude" && usage?.email ? <div className="orv-cusage__account">{[usage.email, plan].filter(Boolean).join(" · ")}</div> : null}
        {provider === "codex" && plan ? <div className="orv-cusage__account">{`ChatGPT · ${plan}`}</div> : null}
        {page ? (
          <button
            type="button"
            className="orv-cusage__link"
            onClick={() => {
              void openOutsideLink(page);
              close();
            }}
          >
            {t(provider === "claude" ? "statusbar.claude.openUsagePage" : "statusbar.codex.openUsagePage")}
          </button>
        ) : null}
      </div>
    </div>
  );
}

/** The status-bar item of one agent's usage: shown while a session of it runs, or once its query has data. */
export function usageItem(provider: UsageProvider, sessions?: UsageSessions): StatusItem<UsageChipData> {
  const useSessions = sessions?.useSessions ?? noSessions;
  return {
    id: `ai-usage-${provider}`,
    side: "end",
    order: provider === "claude" ? 40 : 41,
    useData() {
      const { installed, usage } = useProviderUsage(provider);
      const mine = useSessions().filter((s) => s.provider === provider);
      const running = mine.some((s) => s.status === "running");
      const shown = installed && usage ? usage : null;
      if (!running && !shown) return null;
      return { provider, usage: shown, sessions: mine, running, openSession: sessions?.open ?? null };
    },
    Chip: UsageChip,
  };
}
