"use client";
// Status-bar items for the chips the bar knows how to draw. A feature registers one from its own
// folder with the hook that answers its data, e.g.
//   registerStatusItem(gitStatusItem(useGitChip))
// and the bar places it by its side and order. Each chip is left out while its data hook answers
// null or undefined; a chip that opens something appears once its action is given too.
import { useEffect, useRef } from "react";

import { isBuilt } from "@/lib/client";
import { useI18n } from "@/lib/i18n";
import type { StatusChipProps, StatusItem } from "@/lib/workspace/frame";

import { Chip, GitChips, levelClass, Meter, PermissionsPopover, UsageChip, type PermissionRequest } from "./chips";
import {
  claudeChipText,
  codexChipText,
  countText,
  decisionsAwaiting,
  formatBytes,
  gpuPercent,
  hasUsageData,
  loadLevel,
  memoryPercent,
  runningTaskCount,
  taskChipLabel,
  usageChipVisible,
  type BackgroundTask,
  type DecisionSummary,
  type GitInfo,
  type ProviderUsage,
  type PullRequestCount,
  type SystemStats,
} from "./model";
import { startTerminalSessionRefresh, type TerminalSessionListing } from "./sessions";

type Hook<T> = (ctx: StatusChipProps<T>["ctx"]) => T | null | undefined;

/** The places of the known chips: start group left to right, then the end group. */
export const STATUS_ORDER = {
  backgroundTasks: 10,
  decisions: 20,
  runningTasks: 30,
  permissions: 40,
  git: 50,
  focus: 60,
  calendar: 10,
  reminders: 20,
  chat: 30,
  systemStats: 40,
  claude: 50,
  codex: 60,
} as const;

export function backgroundTasksItem(useData: Hook<readonly BackgroundTask[]>): StatusItem<readonly BackgroundTask[]> {
  return {
    id: "backgroundTasks",
    side: "start",
    order: STATUS_ORDER.backgroundTasks,
    useData: (ctx) => {
      const tasks = useData(ctx);
      return tasks && tasks.length > 0 ? tasks : null;
    },
    keepsBar: () => true,
    Chip: function BackgroundTasksChip({ data: tasks }) {
      const { t } = useI18n();
      return (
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
      );
    },
  };
}

/** A count of waiting work with the view that shows it: the chip reads "<label>" and opens the view. */
function waitingItem<T>(
  id: "decisions" | "runningTasks",
  keys: { className: string; aria: string; label: string },
  count: (data: T | null | undefined) => number,
  useData: Hook<T & { onOpen?: () => void }>,
): StatusItem<{ count: number; onOpen?: () => void }> {
  return {
    id,
    side: "start",
    order: STATUS_ORDER[id],
    useData: (ctx) => {
      const d = useData(ctx);
      const n = count(d);
      return n > 0 ? { count: n, onOpen: d?.onOpen } : null;
    },
    keepsBar: () => true,
    Chip: function WaitingChip({ data }) {
      const { t } = useI18n();
      if (!data.onOpen) return null;
      const label = t(keys.aria, { count: data.count });
      return (
        <Chip className={keys.className} label={label} title={label} onClick={data.onOpen}>
          {t(keys.label, { count: data.count })}
        </Chip>
      );
    },
  };
}

export interface DecisionsChip {
  decisions: readonly DecisionSummary[];
  onOpen?: () => void;
}

/** Decisions waiting for the user's answer. */
export function decisionsItem(useData: Hook<DecisionsChip>) {
  return waitingItem<DecisionsChip>(
    "decisions",
    { className: "orv-statusbar__decisions", aria: "statusbar.decisions.aria", label: "statusbar.decisions.label" },
    (d) => decisionsAwaiting(d?.decisions),
    useData,
  );
}

export interface RunningTasksChip {
  logs: readonly { status: string }[];
  onOpen?: () => void;
}

/** Task runs in progress. */
export function runningTasksItem(useData: Hook<RunningTasksChip>) {
  return waitingItem<RunningTasksChip>(
    "runningTasks",
    { className: "orv-statusbar__running", aria: "statusbar.running.aria", label: "statusbar.running.label" },
    (d) => runningTaskCount(d?.logs),
    useData,
  );
}

export interface PermissionsChip {
  requests: readonly PermissionRequest[];
  onAnswer: (id: string, behavior: "allow" | "deny") => void;
}

export function permissionsItem(useData: Hook<PermissionsChip>): StatusItem<PermissionsChip> {
  return {
    id: "permissions",
    side: "start",
    order: STATUS_ORDER.permissions,
    useData: (ctx) => {
      const d = useData(ctx);
      return d && d.requests.length > 0 ? d : null;
    },
    Chip: function PermissionsChip({ data, popover }) {
      const { t } = useI18n();
      const label = t("statusbar.permissions.aria", { count: data.requests.length });
      return (
        <span className="orv-statusbar__anchor">
          <Chip className="orv-statusbar__permissions" label={label} title={label} active={popover.open} onClick={popover.toggle}>
            {data.requests.length}
          </Chip>
          {popover.open ? <PermissionsPopover requests={data.requests} onAnswer={data.onAnswer} onClose={popover.close} /> : null}
        </span>
      );
    },
  };
}

export interface GitChip {
  git: GitInfo | null;
  pullRequests?: PullRequestCount | null;
  /** The request chip's title. */
  prTitle?: string;
  onOpenTree?: () => void;
  onOpenPullRequests?: () => void;
}

export function gitStatusItem(useData: Hook<GitChip>): StatusItem<GitChip & { git: GitInfo }> {
  return {
    id: "git",
    side: "start",
    order: STATUS_ORDER.git,
    useData: (ctx) => {
      const d = useData(ctx);
      return d?.git?.isRepo ? (d as GitChip & { git: GitInfo }) : null;
    },
    keepsBar: () => true,
    Chip: function GitStatusChip({ data }) {
      return <GitChips git={data.git} pr={data.pullRequests ?? null} prTitle={data.prTitle} onOpenTree={data.onOpenTree} onOpenPrs={data.onOpenPullRequests} />;
    },
  };
}

export interface CountChip {
  count: number;
  onOpen?: () => void;
}

export function focusItem(useData: Hook<CountChip>): StatusItem<CountChip & { onOpen: () => void }> {
  return {
    id: "focus",
    side: "start",
    order: STATUS_ORDER.focus,
    useData: (ctx) => {
      const d = useData(ctx);
      return d && d.count > 0 && d.onOpen ? (d as CountChip & { onOpen: () => void }) : null;
    },
    Chip: function FocusChip({ data }) {
      const { t } = useI18n();
      return (
        <Chip className="orv-statusbar__focus" label={t("statusbar.focus.aria", { count: data.count })} onClick={data.onOpen}>
          {t("statusbar.focus.title")} <span className="orv-statusbar__count">{data.count}</span>
        </Chip>
      );
    },
  };
}

export interface TodayChip {
  /** null when the query failed. */
  count: number | null;
  onOpen?: () => void;
}

/** Today's events; desktop only. */
export function calendarItem(useData: Hook<TodayChip>): StatusItem<TodayChip & { onOpen: () => void }> {
  return {
    id: "calendar",
    side: "end",
    order: STATUS_ORDER.calendar,
    useData: (ctx) => {
      const d = useData(ctx);
      return ctx.isDesktop && d && d.onOpen ? (d as TodayChip & { onOpen: () => void }) : null;
    },
    Chip: function CalendarChip({ data }) {
      const { t } = useI18n();
      return (
        <Chip
          className="orv-statusbar__calendar"
          label={t("statusbar.calendar.aria", { count: countText(data.count) })}
          title={data.count === null ? t("statusbar.calendar.loadError") : undefined}
          onClick={data.onOpen}
        >
          {t("statusbar.calendar.title")} <span className="orv-statusbar__count">{countText(data.count)}</span>
        </Chip>
      );
    },
  };
}

export interface RemindersChip {
  /** Incomplete reminders of the workspace's lists; null when the query failed. */
  count: number | null;
  open?: boolean;
  onToggle?: () => void;
}

/** The to-do bar's toggle with the open reminders; desktop only. */
export function remindersItem(useData: Hook<RemindersChip>): StatusItem<RemindersChip & { onToggle: () => void }> {
  return {
    id: "reminders",
    side: "end",
    order: STATUS_ORDER.reminders,
    useData: (ctx) => {
      const d = useData(ctx);
      return ctx.isDesktop && d && d.onToggle ? (d as RemindersChip & { onToggle: () => void }) : null;
    },
    Chip: function RemindersChip({ data }) {
      const { t } = useI18n();
      return (
        <Chip
          className="orv-statusbar__reminders"
          label={t("statusbar.reminders.aria", { count: countText(data.count) })}
          active={!!data.open}
          onClick={data.onToggle}
        >
          {t("statusbar.reminders.title")} <span className="orv-statusbar__count">{countText(data.count)}</span>
        </Chip>
      );
    },
  };
}

export interface ChatToggle {
  open: boolean;
  onToggle: () => void;
}

export function chatItem(useData: Hook<ChatToggle>): StatusItem<ChatToggle> {
  return {
    id: "chat",
    side: "end",
    order: STATUS_ORDER.chat,
    useData,
    keepsBar: () => true,
    Chip: function ChatChip({ data }) {
      const { t } = useI18n();
      return (
        <Chip
          className="orv-statusbar__chat"
          title={t(data.open ? "statusbar.aiChat.close" : "statusbar.aiChat.open")}
          active={data.open}
          onClick={data.onToggle}
        >
          {t("statusbar.aiChat.label")}
        </Chip>
      );
    },
  };
}

export interface SystemStatsChip {
  data: SystemStats | null;
  showMemory: boolean;
  showGpu: boolean;
}

/** Memory and GPU use with the display settings; desktop only. */
export function systemStatsItem(useData: Hook<SystemStatsChip>): StatusItem<{ stats: SystemStats; mem: number | null; gpu: number | null }> {
  return {
    id: "systemStats",
    side: "end",
    order: STATUS_ORDER.systemStats,
    useData: (ctx) => {
      const d = useData(ctx);
      if (!ctx.isDesktop || !d?.data) return null;
      const mem = d.showMemory ? memoryPercent(d.data) : null;
      const gpu = d.showGpu ? gpuPercent(d.data) : null;
      return mem != null || gpu != null ? { stats: d.data, mem, gpu } : null;
    },
    Chip: function SystemStatsChip({ data: { stats, mem, gpu } }) {
      const { t } = useI18n();
      return (
        <span
          className="orv-statusbar__sys"
          aria-label={t("statusbar.sys.aria")}
          title={[
            mem != null
              ? t("statusbar.sys.mem", { used: formatBytes(stats.memUsedBytes ?? 0), total: formatBytes(stats.memTotalBytes ?? 0), pct: mem })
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
      );
    },
  };
}

/** An agent CLI's usage chip with its popover. */
export function usageItem(provider: "claude" | "codex", useData: Hook<ProviderUsage>): StatusItem<ProviderUsage> {
  return {
    id: provider,
    side: "end",
    order: STATUS_ORDER[provider],
    useData: (ctx) => {
      const usage = useData(ctx);
      return usage && usageChipVisible(usage) ? usage : null;
    },
    keepsBar: () => true,
    Chip: function ProviderUsageChip({ data: usage, ctx, popover }) {
      const { t } = useI18n();
      const text = hasUsageData(usage) ? (provider === "claude" ? claudeChipText(usage) : codexChipText(usage, ctx.now, t)) : null;
      return (
        <UsageChip
          provider={provider}
          usage={usage}
          text={text}
          open={popover.open}
          onToggle={popover.toggle}
          onClose={popover.close}
          now={ctx.now}
        />
      );
    },
  };
}

/**
 * Lists the back end's terminal sessions while the bar is mounted on the desktop and hands each
 * listing on; it draws no chip.
 */
export function terminalSessionsItem(onSessions: (sessions: TerminalSessionListing) => void): StatusItem<never> {
  return {
    id: "terminalSessions",
    side: "end",
    order: 1000,
    useData: (ctx) => {
      const latest = useRef(onSessions);
      latest.current = onSessions;
      useEffect(() => {
        if (!ctx.isDesktop || !isBuilt("terminal_list")) return;
        return startTerminalSessionRefresh((s) => latest.current(s));
      }, [ctx.isDesktop]);
      return null;
    },
    Chip: () => null,
  };
}
