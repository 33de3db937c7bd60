"use client";

import { useEffect, useState, type ReactNode } from "react";

import { openOutsideLink } from "@/lib/client/links";
import { useI18n } from "@/lib/i18n";

import {
  claudeChipText,
  codexChipText,
  countText,
  decisionsAwaiting,
  formatBytes,
  gitChipParts,
  gitChipTitle,
  gpuPercent,
  hasUsageData,
  loadLevel,
  memoryPercent,
  percentLeft,
  planLabel,
  pullRequestChipText,
  resetText,
  runningTaskCount,
  statusBarVisible,
  taskChipLabel,
  usageChipVisible,
  usageLevel,
  type BackgroundTask,
  type DecisionSummary,
  type GitInfo,
  type ProviderUsage,
  type PullRequestCount,
  type SystemStats,
  type UsageWindow,
} from "./model";
import { startTerminalSessionRefresh, type TerminalSessionListing } from "./sessions";

export interface PermissionRequest {
  id: string;
  title: string;
  toolName: string;
  detail?: string;
  cwd?: string;
}

/**
 * The status bar's inputs. Only `root` and `isDesktop` are required: every chip appears once
 * its data (and, for chips that open something, its action) is given, so the views behind them
 * join as their subsystems land.
 */
export interface StatusBarProps {
  root: string;
  isDesktop: boolean;

  backgroundTasks?: readonly BackgroundTask[];

  decisions?: readonly DecisionSummary[];
  onOpenDecisions?: () => void;

  taskRunLogs?: readonly { status: string }[];
  onOpenRunLog?: () => void;

  permissionRequests?: readonly PermissionRequest[];
  onAnswerPermission?: (id: string, behavior: "allow" | "deny") => void;

  git?: GitInfo | null;
  onOpenGitTree?: () => void;
  pullRequests?: PullRequestCount | null;
  onOpenPullRequests?: () => void;

  focusCount?: number;
  onOpenFocus?: () => void;

  /** Today's events (null when the query failed); desktop only. */
  calendarCount?: number | null;
  onOpenCalendar?: () => void;
  /** Incomplete reminders of the workspace's lists (null when the query failed); desktop only. */
  reminderCount?: number | null;
  todoOpen?: boolean;
  onToggleTodo?: () => void;

  chatOpen?: boolean;
  onToggleChat?: () => void;

  /** Memory and GPU use with the display settings; desktop only. */
  systemStats?: { data: SystemStats | null; showMemory: boolean; showGpu: boolean } | null;

  claude?: ProviderUsage | null;
  codex?: ProviderUsage | null;

  /** Receives each listing of the back end's terminal sessions (desktop only, while mounted). */
  onTerminalSessions?: (sessions: TerminalSessionListing) => void;

  /** The clock, for tests. */
  now?: () => number;
}

type Popover = "permissions" | "claude" | "codex" | null;

function Chip({
  className,
  title,
  label,
  onClick,
  active,
  children,
}: {
  className: string;
  title?: string;
  label?: string;
  onClick?: () => void;
  active?: boolean;
  children: ReactNode;
}) {
  const cls = `orv-statusbar__chip ${className}${active ? " orv-statusbar__chip--active" : ""}`;
  if (!onClick) {
    return (
      <span className={cls} title={title} aria-label={label}>
        {children}
      </span>
    );
  }
  return (
    <button type="button" className={cls} title={title} aria-label={label} aria-pressed={active} onClick={onClick}>
      {children}
    </button>
  );
}

function Meter({ pct, level }: { pct: number; level: string }) {
  return (
    <span className={`orv-statusbar__meter orv-statusbar__meter--${level}`} aria-hidden="true">
      <span className="orv-statusbar__meterFill" style={{ width: `${Math.max(0, Math.min(100, pct))}%` }} />
    </span>
  );
}

export function StatusBar(props: StatusBarProps) {
  const { t } = useI18n();
  const { isDesktop, onTerminalSessions } = props;
  const [popover, setPopover] = useState<Popover>(null);
  const now = (props.now ?? Date.now)();

  useEffect(() => {
    if (!isDesktop || !onTerminalSessions) return;
    return startTerminalSessionRefresh(onTerminalSessions);
  }, [isDesktop, onTerminalSessions]);

  useEffect(() => {
    if (!popover) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") setPopover(null);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [popover]);

  const tasks = props.backgroundTasks ?? [];
  const awaiting = decisionsAwaiting(props.decisions);
  const running = runningTaskCount(props.taskRunLogs);
  const requests = props.permissionRequests ?? [];
  const git = props.git?.isRepo ? props.git : null;
  const showClaude = usageChipVisible(props.claude);
  const showCodex = usageChipVisible(props.codex);
  const chatToggle = !!props.onToggleChat;

  if (
    !statusBarVisible({
      isDesktop,
      isRepo: !!git,
      usageChip: showClaude || showCodex,
      chatToggle,
      backgroundTasks: tasks.length,
      decisionsAwaiting: awaiting,
      runningTasks: running,
    })
  ) {
    return null;
  }

  const toggle = (p: Exclude<Popover, null>) => setPopover((cur) => (cur === p ? null : p));

  const sys = isDesktop && props.systemStats?.data ? props.systemStats : null;
  const mem = sys?.showMemory && sys.data ? memoryPercent(sys.data) : null;
  const gpu = sys?.showGpu && sys.data ? gpuPercent(sys.data) : null;

  return (
    <footer className="orv-statusbar">
      <div className="orv-statusbar__group">
        {tasks.length > 0 ? (
          <span
            className="orv-statusbar__bg"
            role="status"
            aria-live="polite"
            aria-label={t("statusbar.bg.aria")}
            title={[...tasks.map(taskChipLabel), `— ${t("statusbar.bg.hint")}`].join("\n")}
          >
            <span className="orv-statusbar__spinner" aria-hidden="true" />
            {tasks.length === 1 ? taskChipLabel(tasks[0]) : t("statusbar.bg.multi", { count: tasks.length })}
          </span>
        ) : null}

        {awaiting > 0 && props.onOpenDecisions ? (
          <Chip
            className="orv-statusbar__decisions"
            label={t("statusbar.decisions.aria", { count: awaiting })}
            title={t("statusbar.decisions.aria", { count: awaiting })}
            onClick={props.onOpenDecisions}
          >
            {t("statusbar.decisions.label", { count: awaiting })}
          </Chip>
        ) : null}

        {running > 0 && props.onOpenRunLog ? (
          <Chip
            className="orv-statusbar__running"
            label={t("statusbar.running.aria", { count: running })}
            title={t("statusbar.running.aria", { count: running })}
            onClick={props.onOpenRunLog}
          >
            {t("statusbar.running.label", { count: running })}
          </Chip>
        ) : null}

        {requests.length > 0 && props.onAnswerPermission ? (
          <span className="orv-statusbar__anchor">
            <Chip
              className="orv-statusbar__permissions"
              label={t("statusbar.permissions.aria", { count: requests.length })}
              title={t("statusbar.permissions.aria", { count: requests.length })}
              active={popover === "permissions"}
              onClick={() => toggle("permissions")}
            >
              {requests.length}
            </Chip>
            {popover === "permissions" ? (
              <PermissionsPopover requests={requests} onAnswer={props.onAnswerPermission} onClose={() => setPopover(null)} />
            ) : null}
          </span>
        ) : null}

        {git ? <GitChips git={git} pr={props.pullRequests ?? null} onOpenTree={props.onOpenGitTree} onOpenPrs={props.onOpenPullRequests} /> : null}

        {(props.focusCount ?? 0) > 0 && props.onOpenFocus ? (
          <Chip className="orv-statusbar__focus" label={t("statusbar.focus.aria", { count: props.focusCount! })} onClick={props.onOpenFocus}>
            {t("statusbar.focus.title")} <span className="orv-statusbar__count">{props.focusCount}</span>
          </Chip>
        ) : null}
      </div>

      <div className="orv-statusbar__group orv-statusbar__group--end">
        {isDesktop && props.calendarCount !== undefined && props.onOpenCalendar ? (
          <Chip
            className="orv-statusbar__calendar"
            label={t("statusbar.calendar.aria", { count: countText(props.calendarCount) })}
            title={props.calendarCount === null ? t("statusbar.calendar.loadError") : undefined}
            onClick={props.onOpenCalendar}
          >
            {t("statusbar.calendar.title")} <span className="orv-statusbar__count">{countText(props.calendarCount)}</span>
          </Chip>
        ) : null}

        {isDesktop && props.reminderCount !== undefined && props.onToggleTodo ? (
          <Chip
            className="orv-statusbar__reminders"
            label={t("statusbar.reminders.aria", { count: countText(props.reminderCount) })}
            active={!!props.todoOpen}
            onClick={props.onToggleTodo}
          >
            {t("statusbar.reminders.title")} <span className="orv-statusbar__count">{countText(props.reminderCount)}</span>
          </Chip>
        ) : null}

        {chatToggle ? (
          <Chip
            className="orv-statusbar__chat"
            title={t(props.chatOpen ? "statusbar.aiChat.close" : "statusbar.aiChat.open")}
            active={!!props.chatOpen}
            onClick={props.onToggleChat}
          >
            {t("statusbar.aiChat.label")}
          </Chip>
        ) : null}

        {mem != null || gpu != null ? (
          <span
            className="orv-statusbar__sys"
            aria-label={t("statusbar.sys.aria")}
            title={[
              mem != null && sys?.data
                ? t("statusbar.sys.mem", { used: formatBytes(sys.data.memUsedBytes ?? 0), total: formatBytes(sys.data.memTotalBytes ?? 0), pct: mem })
                : null,
              gpu != null ? t("statusbar.sys.gpu", { pct: gpu }) : null,
            ]
              .filter(Boolean)
              .join("\n")}
          >
            {mem != null ? (
              <span className={`orv-statusbar__sysItem orv-statusbar__sysItem--mem${levelClass("orv-statusbar__sysItem", loadLevel(mem))}`}>
                <Meter pct={mem} level={loadLevel(mem)} />
                {mem}%
              </span>
            ) : null}
            {gpu != null ? (
              <span className={`orv-statusbar__sysItem orv-statusbar__sysItem--gpu${levelClass("orv-statusbar__sysItem", loadLevel(gpu))}`}>
                <Meter pct={gpu} level={loadLevel(gpu)} />
                {gpu}%
              </span>
            ) : null}
          </span>
        ) : null}

        {showClaude && props.claude ? (
          <UsageChip
            provider="claude"
            usage={props.claude}
            text={hasUsageData(props.claude) ? claudeChipText(props.claude) : null}
            open={popover === "claude"}
            onToggle={() => toggle("claude")}
            onClose={() => setPopover(null)}
            now={now}
          />
        ) : null}
        {showCodex && props.codex ? (
          <UsageChip
            provider="codex"
            usage={props.codex}
            text={hasUsageData(props.codex) ? codexChipText(props.codex, now, t) : null}
            open={popover === "codex"}
            onToggle={() => toggle("codex")}
            onClose={() => setPopover(null)}
            now={now}
          />
        ) : null}
      </div>
    </footer>
  );
}

function levelClass(base: string, level: string): string {
  return level === "ok" ? "" : ` ${base}--${level}`;
}

function GitChips({ git, pr, onOpenTree, onOpenPrs }: { git: GitInfo; pr: PullRequestCount | null; onOpenTree?: () => void; onOpenPrs?: () => void }) {
  const { t } = useI18n();
  const { branch, arrows } = gitChipParts(git);
  const prText = pr?.provider ? pullRequestChipText(pr) : null;
  return (
    <>
      <Chip className="orv-statusbar__git" title={gitChipTitle(git)} label={onOpenTree ? t("statusbar.gitTree.aria") : undefined} onClick={onOpenTree}>
        <span className="orv-statusbar__branch">{branch}</span>
        {git.dirty ? <span className="orv-statusbar__dirty" title={t("statusbar.uncommittedChanges")} aria-label={t("statusbar.uncommittedChanges")} /> : null}
        {arrows ? <span className="orv-statusbar__arrows">{arrows}</span> : null}
      </Chip>
      {prText ? (
        <Chip className="orv-statusbar__pr" label={onOpenPrs ? t("statusbar.pr.aria", { label: prText.label }) : undefined} onClick={onOpenPrs}>
          {prText.label} {prText.count}
        </Chip>
      ) : null}
    </>
  );
}

function PermissionsPopover({
  requests,
  onAnswer,
  onClose,
}: {
  requests: readonly PermissionRequest[];
  onAnswer: (id: string, behavior: "allow" | "deny") => void;
  onClose: () => void;
}) {
  const { t } = useI18n();
  return (
    <>
      <div className="orv-statusbar__backdrop" onClick={onClose} aria-hidden="true" />
      <div className="orv-permpop" role="dialog" aria-label={t("statusbar.permissions.title")}>
        <div className="orv-permpop__head">
          {t("statusbar.permissions.title")} <span className="orv-statusbar__count">{requests.length}</span>
        </div>
        {requests.length === 0 ? <div className="orv-permpop__empty">{t("statusbar.permissions.empty")}</div> : null}
        <ul className="orv-permpop__list">
          {requests.map((r) => (
            <li key={r.id} className="orv-permpop__item">
              <div className="orv-permpop__title">{r.title}</div>
              <div className="orv-permpop__tool">
                {t("statusbar.permissions.wants")} <code>{r.toolName}</code>
              </div>
              {r.detail ? <pre className="orv-permpop__detail">{r.detail}</pre> : null}
              {r.cwd ? <div className="orv-permpop__cwd">{r.cwd}</div> : null}
              <div className="orv-permpop__actions">
                <button type="button" className="orv-permpop__deny" onClick={() => onAnswer(r.id, "deny")}>
                  {t("chat.permission.deny")}
                </button>
                <button type="button" className="orv-permpop__allow" onClick={() => onAnswer(r.id, "allow")}>
                  {t("chat.permission.allow")}
                </button>
              </div>
            </li>
          ))}
        </ul>
      </div>
    </>
  );
}

const PROVIDER_NAME = { claude: "Claude", codex: "Codex" } as const;

function UsageChip({
  provider,
  usage,
  text,
  open,
  onToggle,
  onClose,
  now,
}: {
  provider: "claude" | "codex";
  usage: ProviderUsage;
  text: string | null;
  open: boolean;
  onToggle: () => void;
  onClose: () => void;
  now: number;
}) {
  const { t } = useI18n();
  const left = percentLeft(usage.primary);
  const level = usageLevel(left);
  return (
    <span className="orv-statusbar__anchor">
      <Chip
        className={`orv-statusbar__usage orv-statusbar__usage--${provider}${levelClass("orv-statusbar__usage", level)}`}
        label={t(`statusbar.${provider}.aria`)}
        active={open}
        onClick={onToggle}
      >
        <span className="orv-statusbar__usageName">{PROVIDER_NAME[provider]}</span>
        {text != null ? (
          <>
            <Meter pct={left ?? 0} level={level} />
            <span className="orv-statusbar__usageText">{text}</span>
          </>
        ) : null}
        {(usage.runningSessions ?? 0) > 0 ? <span className="orv-statusbar__sessionDot" title={t("statusbar.cli.running")} /> : null}
      </Chip>
      {open ? <UsagePopover provider={provider} usage={usage} onClose={onClose} now={now} /> : null}
    </span>
  );
}

function UsageBar({ title, w, now }: { title: string; w: UsageWindow | null | undefined; now: number }) {
  const { t } = useI18n();
  const left = percentLeft(w);
  return (
    <div className="orv-cusage__window">
      <div className="orv-cusage__row">
        <span>{title}</span>
        <span>{left == null ? "—" : t("statusbar.claude.left", { pct: left })}</span>
      </div>
      <Meter pct={left ?? 0} level={usageLevel(left)} />
      {typeof w?.resetsAt === "number" && w.resetsAt > now ? (
        <div className="orv-cusage__reset">{t("statusbar.claude.resetsIn", { dur: resetText(w.resetsAt - now) })}</div>
      ) : null}
    </div>
  );
}

function UsagePopover({ provider, usage, onClose, now }: { provider: "claude" | "codex"; usage: ProviderUsage; onClose: () => void; now: number }) {
  const { t } = useI18n();
  const plan = planLabel(usage.plan);
  const error =
    usage.error === "tokenExpired"
      ? t("statusbar.claude.tokenExpired")
      : usage.error === "failed"
        ? t(provider === "codex" ? "statusbar.codex.usageError" : "statusbar.claude.usageError")
        : !hasUsageData(usage)
          ? t("statusbar.claude.noData")
          : null;
  const ago = typeof usage.fetchedAt === "number" ? Math.max(0, now - usage.fetchedAt) : null;
  const titles =
    provider === "claude"
      ? [t("statusbar.claude.session"), t("statusbar.claude.weeklyLabel")]
      : [t("statusbar.codex.primary"), t("statusbar.codex.secondary")];
  const url = usage.usageUrl;
  return (
    <>
      <div className="orv-statusbar__backdrop" onClick={onClose} aria-hidden="true" />
      <div className="orv-cusage" role="dialog" aria-label={t(`statusbar.${provider}.aria`)}>
        <div className="orv-cusage__head">
          <span>{PROVIDER_NAME[provider]}</span>
          {usage.account || plan ? <span className="orv-cusage__account">{[usage.account, plan].filter(Boolean).join(" · ")}</span> : null}
        </div>
        {error ? <div className="orv-cusage__error">{error}</div> : null}
        {usage.primary ? <UsageBar title={titles[0]} w={usage.primary} now={now} /> : null}
        {usage.secondary ? <UsageBar title={titles[1]} w={usage.secondary} now={now} /> : null}
        {ago != null ? (
          <div className="orv-cusage__updated">
            {ago < 60_000 ? t("statusbar.claude.updatedNow") : t("statusbar.claude.updatedAgo", { ago: resetText(ago) })}
          </div>
        ) : null}
        {(usage.runningSessions ?? 0) > 0 ? (
          <div className="orv-cusage__sessions">{t("statusbar.cli.runningCount", { count: usage.runningSessions! })}</div>
        ) : null}
        {url ? (
          <button type="button" className="orv-cusage__link" onClick={() => void openOutsideLink(url)}>
            {t(`statusbar.${provider}.openUsagePage`)}
          </button>
        ) : null}
      </div>
    </>
  );
}
