"use client";
// The chips the status bar's items are drawn with, and their popovers.
import type { ReactNode } from "react";

import { openOutsideLink } from "@/lib/client";
import { useI18n } from "@/lib/i18n";

import {
  gitChipParts,
  gitChipTitle,
  hasUsageData,
  percentLeft,
  planLabel,
  pullRequestChipText,
  resetText,
  usageLevel,
  type GitInfo,
  type ProviderUsage,
  type PullRequestCount,
  type UsageWindow,
} from "./model";

export interface PermissionRequest {
  id: string;
  title: string;
  toolName: string;
  detail?: string;
  cwd?: string;
}

export function Chip({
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

export function Meter({ pct, level }: { pct: number; level: string }) {
  return (
    <span className={`orv-statusbar__meter orv-statusbar__meter--${level}`} aria-hidden="true">
      <span className="orv-statusbar__meterFill" style={{ width: `${Math.max(0, Math.min(100, pct))}%` }} />
    </span>
  );
}

export function levelClass(base: string, level: string): string {
  return level === "ok" ? "" : ` ${base}--${level}`;
}

export function GitChips({
  git,
  pr,
  onOpenTree,
  onOpenPrs,
  prTitle,
}: {
  git: GitInfo;
  pr: PullRequestCount | null;
  prTitle?: string;
  onOpenTree?: () => void;
  onOpenPrs?: () => void;
}) {
  const { t } = useI18n();
  const { branch, arrows } = gitChipParts(git);
  const prText = pr?.provider ? pullRequestChipText(pr) : null;
  return (
    <>
      <Chip
        className="orv-statusbar__git"
        title={gitChipTitle(git)}
        label={onOpenTree ? t("statusbar.gitTree.aria") : undefined}
        onClick={onOpenTree}
      >
        <span className="orv-statusbar__branch">{branch}</span>
        {git.dirty ? (
          <span className="orv-statusbar__dirty" title={t("statusbar.uncommittedChanges")} aria-label={t("statusbar.uncommittedChanges")} />
        ) : null}
        {arrows ? <span className="orv-statusbar__arrows">{arrows}</span> : null}
      </Chip>
      {prText ? (
        <Chip className="orv-statusbar__pr" title={prTitle} label={onOpenPrs ? t("statusbar.pr.aria", { label: prText.label }) : undefined} onClick={onOpenPrs}>
          {prText.label} {prText.count}
        </Chip>
      ) : null}
    </>
  );
}

export function PermissionsPopover({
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

export function UsageChip({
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
