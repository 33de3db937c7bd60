// The expanded panel: the brand row, the workspaces, the reminders and activity column and the
// agents' usage column.
import type { ProviderUsage, UsageWindow } from "@/lib/ai";
import { islandOpenMain } from "@/lib/client";
import { useI18n } from "@/lib/i18n";
import { codexWindowLabel, dueLabel, planLabel, summarizeReminders, windowFigure, type IslandStatus, type IslandTask } from "@/lib/island";
import type { Reminder } from "@/lib/reminders";

import { ClaudeIcon, CodexIcon, DecisionIcon, DiscordIcon, HexMark, Pulse } from "./icons";
import { useLabel } from "./IslandBar";

export interface PanelProps {
  status: IslandStatus;
  active: boolean;
  brand: string;
  channels: string[];
  reminders: { data: Reminder[] | undefined; failed: boolean; loading: boolean };
  claude: { usage: ProviderUsage | null | undefined; busy: boolean };
  codex: { usage: ProviderUsage | null | undefined; busy: boolean };
  now: number;
  onMinimize(): void;
}

function Bar({ percent, level }: { percent: number | null; level?: string }) {
  return (
    <span className={percent === null ? "orv-island__meter orv-island__meter--indet" : `orv-island__meter orv-island__meter${level ?? ""}`}>
      <i style={percent === null ? undefined : { width: `${percent}%` }} />
    </span>
  );
}

function Reminders({ reminders, now }: Pick<PanelProps, "reminders" | "now">) {
  const { t, lang } = useI18n();
  const today = new Date(now);
  const summary = reminders.data && !reminders.failed ? summarizeReminders(reminders.data, today) : null;
  const shown = (n: number | undefined) => (reminders.failed || n === undefined ? "–" : String(n));
  const label = (r: Reminder) => {
    const l = dueLabel(r.dueIso, today, lang);
    return "key" in l ? t(l.key) : l.text;
  };
  return (
    <section className="orv-island__section">
      <h3>{t("island.reminders")}</h3>
      <div className="orv-island__counts">
        <span className="orv-island__count--overdue">
          {t("island.reminders.overdue")} <b>{shown(summary?.overdue)}</b>
        </span>
        <span>
          {t("island.reminders.today")} <b>{shown(summary?.today)}</b>
        </span>
        <span>
          {t("island.reminders.open")} <b>{shown(summary?.open)}</b>
        </span>
      </div>
      {summary && summary.next.length === 0 && !reminders.loading && <p className="orv-island__empty">{t("island.reminders.empty")}</p>}
      {summary?.next.map((r) => (
        <div key={r.id} className="orv-island__reminder">
          <span className="orv-island__reminder-title">{r.title}</span>
          <span className="orv-island__due">{label(r)}</span>
        </div>
      ))}
    </section>
  );
}

function TaskRow({ task }: { task: IslandTask }) {
  const label = useLabel();
  const total = task.total ?? 0;
  const discord = task.kind === "discord";
  return (
    <div className={task.phase === "leaving" ? "orv-island__task orv-island__task--leaving" : "orv-island__task"}>
      <span className="orv-island__task-label">
        {discord && (
          <>
            <Pulse />
            <DiscordIcon />
          </>
        )}
        {label(task.label)}
        {total > 0 ? ` ${task.done ?? 0}/${total}` : ""}
      </span>
      {task.workspaceName && <span className="orv-island__task-ws">{task.workspaceName}</span>}
      {!discord && <Bar percent={total > 0 ? Math.min(100, Math.max(0, Math.round(((task.done ?? 0) / total) * 100))) : null} />}
    </div>
  );
}

function Activity({ status, active }: Pick<PanelProps, "status" | "active">) {
  const { t } = useI18n();
  return (
    <section className="orv-island__section">
      <h3>{t("island.col.activity")}</h3>
      {status.tasks.map((task) => (
        <TaskRow key={task.key} task={task} />
      ))}
      {status.runningTasks > 0 && <div className="orv-island__task">{t("island.runningTasks", { count: status.runningTasks })}</div>}
      {status.pendingDecisions > 0 && <div className="orv-island__task">{t("island.pendingDecisions", { count: status.pendingDecisions })}</div>}
      {!active && <p className="orv-island__empty">{t("island.idle")}</p>}
    </section>
  );
}

function UsageRow({ label, window, now }: { label: string; window: UsageWindow | null | undefined; now: number }) {
  const { t } = useI18n();
  const f = windowFigure(window, now);
  if (f.percent === null) return null;
  return (
    <div className="orv-island__usage-row">
      <span>{label}</span>
      <span className={`orv-island__pct orv-island__pct${f.level}`}>{t("statusbar.claude.left", { pct: f.percent })}</span>
      {f.long && <span className="orv-island__reset">{f.long}</span>}
      <Bar percent={f.percent} level={f.level} />
    </div>
  );
}

function AgentHead({ name, busy, sessions, plan }: { name: "Claude" | "Codex"; busy: boolean; sessions: number; plan: string | null }) {
  const { t } = useI18n();
  return (
    <div className="orv-island__agent-head">
      {busy && <span className="orv-island__busy-dot" aria-hidden="true" />}
      {name === "Claude" ? <ClaudeIcon /> : <CodexIcon />}
      <b>{name}</b>
      <span>{t("island.sessionsRunning", { count: sessions })}</span>
      {plan && <span className="orv-island__plan">{plan}</span>}
    </div>
  );
}

function Usage({ status, claude, codex, now }: Pick<PanelProps, "status" | "claude" | "codex" | "now">) {
  const { t } = useI18n();
  const claudeShown = claude.busy || status.agentSessions.claude > 0 || windowFigure(claude.usage?.primary, now).percent !== null;
  const codexShown = codex.busy || status.agentSessions.codex > 0 || windowFigure(codex.usage?.primary, now).percent !== null;
  const codexLabel = (place: "primary" | "secondary") => {
    const l = codexWindowLabel(codex.usage?.[place], place);
    return "key" in l ? t(l.key) : l.text;
  };
  return (
    <section className="orv-island__section">
      <h3>{t("island.col.usage")}</h3>
      {claudeShown && (
        <div className="orv-island__agent">
          <AgentHead name="Claude" busy={claude.busy} sessions={status.agentSessions.claude} plan={planLabel(claude.usage?.plan)} />
          <UsageRow label={t("statusbar.claude.session")} window={claude.usage?.primary} now={now} />
          <UsageRow label={t("statusbar.claude.weeklyLabel")} window={claude.usage?.secondary} now={now} />
        </div>
      )}
      {codexShown && (
        <div className="orv-island__agent">
          <AgentHead name="Codex" busy={codex.busy} sessions={status.agentSessions.codex} plan={planLabel(codex.usage?.plan)} />
          <UsageRow label={codexLabel("primary")} window={codex.usage?.primary} now={now} />
          <UsageRow label={codexLabel("secondary")} window={codex.usage?.secondary} now={now} />
        </div>
      )}
      {!claudeShown && !codexShown && <p className="orv-island__empty">{t("island.noUsage")}</p>}
    </section>
  );
}

export function IslandPanel(props: PanelProps) {
  const { t } = useI18n();
  const { status, brand, channels } = props;
  const names = status.workspaces.map((w) => w.name).join(" · ") || status.workspaceName;
  return (
    <div className="orv-island__panel">
      <div className="orv-island__panel-inner">
        <div className="orv-island__brand-row">
          <HexMark size={15} />
          <span className="orv-island__brand">{brand}</span>
          {channels.length > 0 && (
            <span className="orv-island__badge" title={channels.join(", ")}>
              {t("island.discord.connected")}
              {channels.length > 1 ? ` · ${channels.length}` : ""}
            </span>
          )}
          <span className="orv-island__ws-names">{names}</span>
          <button
            type="button"
            className="orv-island__minimize"
            aria-label={t("island.minimize")}
            title={t("island.minimize")}
            onClick={(e) => {
              e.stopPropagation();
              props.onMinimize();
            }}
          >
            –
          </button>
        </div>
        {status.workspaces.length > 0 && (
          <div className="orv-island__workspaces">
            {status.workspaces.map((w) => (
              <span key={w.key} className={w.runningTasks > 0 || w.pendingDecisions > 0 ? "orv-island__ws orv-island__ws--active" : "orv-island__ws"}>
                <i className="orv-island__ws-dot" aria-hidden="true" />
                {w.name}
                {w.runningTasks > 0 && <b>{w.runningTasks}</b>}
                {w.pendingDecisions > 0 && <DecisionIcon />}
              </span>
            ))}
          </div>
        )}
        <div className="orv-island__columns">
          <div className="orv-island__column">
            <Reminders reminders={props.reminders} now={props.now} />
            <Activity status={status} active={props.active} />
          </div>
          <div className="orv-island__column">
            <Usage status={status} claude={props.claude} codex={props.codex} now={props.now} />
          </div>
        </div>
        <button type="button" className="orv-island__open" onClick={() => void islandOpenMain()}>
          {t("island.openMain")}
        </button>
      </div>
    </div>
  );
}
