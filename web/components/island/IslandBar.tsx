// The island's bar: the mark or the current activity on the left of the notch, the agents'
// remaining usage on the right; a click opens the main window.
import { islandOpenMain } from "@/lib/client";
import { useI18n } from "@/lib/i18n";
import { windowFigure, type IslandStatus } from "@/lib/island";
import type { ProviderUsage, UsageWindow } from "@/lib/ai";

import { ClaudeIcon, CodexIcon, DecisionIcon, DiscordIcon, HexMark, Pulse } from "./icons";
import type { FetchIndicator } from "./useIslandData";

export interface BarProps {
  status: IslandStatus;
  active: boolean;
  expanded: boolean;
  brand: string;
  fetch: FetchIndicator;
  claude: { usage: ProviderUsage | null | undefined; busy: boolean };
  codex: { usage: ProviderUsage | null | undefined; busy: boolean; window: UsageWindow | null };
  now: number;
}

/** A task's label: a dictionary key of the publisher, or the text it carries. */
export function useLabel(): (label: string) => string {
  const { t } = useI18n();
  return (label) => (/^[a-z]+(\.[A-Za-z]+)+$/.test(label) ? t(label) : label);
}

function Mini({ kind, window, busy, now }: { kind: "claude" | "codex"; window: UsageWindow | null | undefined; busy: boolean; now: number }) {
  const f = windowFigure(window, now);
  if (f.percent === null && !busy) return null;
  return (
    <span className={`orv-island__mini orv-island__mini--${kind}`}>
      {kind === "claude" ? <ClaudeIcon /> : <CodexIcon />}
      {f.percent !== null && <span className={`orv-island__pct orv-island__pct${f.level}`}>{f.percent}%</span>}
      {f.compact && <span className="orv-island__reset">{f.compact}</span>}
      {busy && <span className="orv-island__busy-dot" aria-hidden="true" />}
    </span>
  );
}

function Activity({ status }: { status: IslandStatus }) {
  const { t } = useI18n();
  const label = useLabel();
  const first = status.tasks[0];
  const discord = first?.kind === "discord";
  const text = first ? label(first.label) : status.runningTasks > 0 ? t("island.runningTasks", { count: status.runningTasks }) : t("island.pendingDecisions", { count: status.pendingDecisions });
  return (
    <span className={first?.phase === "leaving" ? "orv-island__activity orv-island__activity--leaving" : "orv-island__activity"}>
      <Pulse />
      {discord ? <DiscordIcon label="Discord Gateway" /> : <span className="orv-island__activity-label">{text}</span>}
      {first && (first.total ?? 0) > 0 && (
        <span className="orv-island__count">
          {first.done ?? 0}/{first.total}
        </span>
      )}
      {status.tasks.length > 1 && <span className="orv-island__more">+{status.tasks.length - 1}</span>}
      {status.pendingDecisions > 0 && (
        <span className="orv-island__decision" title={t("island.pendingDecisions", { count: status.pendingDecisions })}>
          <DecisionIcon />
          {status.pendingDecisions}
        </span>
      )}
    </span>
  );
}

export function IslandBar({ status, active, expanded, brand, fetch, claude, codex, now }: BarProps) {
  const { t } = useI18n();
  const discordFirst = status.tasks[0]?.kind === "discord";
  const idle = !active && !expanded;
  return (
    <button type="button" className="orv-island__bar" title={t("island.openMain")} aria-label={t("island.openMain")} onClick={() => void islandOpenMain()}>
      <span className="orv-island__wing orv-island__wing--left">
        {idle && <HexMark size={13} />}
        {active && <Activity status={status} />}
        {idle && <span className="orv-island__brand">{brand}</span>}
        {fetch && !discordFirst && <span className={`orv-island__discord-fetch-dot orv-island__discord-fetch-dot--${fetch}`} aria-hidden="true" />}
      </span>
      <span className="orv-island__gap" aria-hidden="true" />
      <span className="orv-island__wing orv-island__wing--right">
        <Mini kind="claude" window={claude.usage?.secondary} busy={claude.busy} now={now} />
        <Mini kind="codex" window={codex.window} busy={codex.busy} now={now} />
      </span>
    </button>
  );
}
