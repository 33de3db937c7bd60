// What the usage chips and panels say, worked out from the chips' shape (no React here).
import {
  compactTimeToReset,
  dataAge,
  planLabel,
  remainingShare,
  timeToReset,
  usageLevel,
  windowLabel,
  type ProviderUsage,
  type UsageLevel,
  type UsageProvider,
  type UsageWindow,
} from "@/lib/ai";
import type { TFunction } from "@/lib/i18n";

export interface ShareView {
  pct: number;
  level: UsageLevel;
  /** The chip's text after the share: "5h", "W", or Codex's compact reset or window label. */
  tag: string;
}

export interface ChipView {
  /** "—" instead of the meter. */
  dash: boolean;
  first: ShareView | null;
  second: ShareView | null;
}

export interface RowView {
  label: string;
  pct: number;
  level: UsageLevel;
  left: string;
  resets: string | null;
}

const failed = (u: ProviderUsage) => (u.provider === "claude" ? u.status === "token-expired" || u.status === "api-error" : u.status !== "ok");

/** A Codex window's label: its length, else "Primary" or "Secondary". */
function codexLabel(t: TFunction, w: UsageWindow | null, which: "primary" | "secondary"): string {
  return windowLabel(w?.windowMinutes) ?? t(`statusbar.codex.${which}`);
}

function rowLabel(t: TFunction, u: ProviderUsage, which: "primary" | "secondary"): string {
  if (u.provider === "claude") return t(which === "primary" ? "statusbar.claude.session" : "statusbar.claude.weeklyLabel");
  return codexLabel(t, u[which], which);
}

export function chipView(t: TFunction, u: ProviderUsage, now: number): ChipView {
  const share = (which: "primary" | "secondary"): ShareView | null => {
    const w = u[which];
    const pct = remainingShare(w?.utilization);
    if (pct == null) return null;
    const tag = u.provider === "claude" ? (which === "primary" ? "5h" : "W") : (compactTimeToReset(w?.resetsAt, now) ?? codexLabel(t, w, which));
    return { pct, level: usageLevel(pct), tag };
  };
  const first = u.hasUsage ? share("primary") : null;
  if (failed(u) || !u.hasUsage || !first) return { dash: true, first: null, second: null };
  return { dash: false, first, second: share("secondary") };
}

/** The panel's rows: each window that is there with a used share. */
export function rowViews(t: TFunction, u: ProviderUsage, now: number): RowView[] {
  if (!u.hasUsage || failed(u)) return [];
  const rows: RowView[] = [];
  for (const which of ["primary", "secondary"] as const) {
    const w = u[which];
    const pct = remainingShare(w?.utilization);
    if (!w || pct == null) continue;
    const dur = timeToReset(w.resetsAt, now);
    rows.push({
      label: rowLabel(t, u, which),
      pct,
      level: usageLevel(pct),
      left: t("statusbar.claude.left", { pct }),
      resets: dur ? t("statusbar.claude.resetsIn", { dur }) : null,
    });
  }
  return rows;
}

/** The note the panel shows instead of rows; null when it has rows. */
export function panelNote(t: TFunction, u: ProviderUsage | null, now: number): string | null {
  if (u && u.provider === "claude") {
    if (u.status === "token-expired") return t("statusbar.claude.tokenExpired");
    if (u.status === "api-error") return t("statusbar.claude.usageError");
  }
  if (u && u.provider === "codex" && !(u.status === "ok" && u.hasUsage)) return t("statusbar.codex.usageError");
  if (!u || rowViews(t, u, now).length === 0) return t("statusbar.claude.noData");
  return null;
}

/** The usage chip's tooltip, one line each. */
export function tooltipLines(t: TFunction, u: ProviderUsage, running: boolean, now: number): string[] {
  const lines: string[] = [];
  if (running) lines.push(t("statusbar.cli.running"));
  if (u.provider === "claude" && u.email) lines.push(u.email);
  const plan = planLabel(u.plan);
  if (plan) lines.push(plan);
  if (u.provider === "claude" && u.status === "token-expired") lines.push(t("statusbar.claude.tokenExpired"));
  else if (u.provider === "claude" && u.status === "api-error") lines.push(t("statusbar.claude.usageError"));
  else if (u.provider === "codex" && !(u.status === "ok" && u.hasUsage)) lines.push(t("statusbar.codex.usageError"));
  else for (const row of rowViews(t, u, now)) lines.push(`${row.label}: ${row.left}${row.resets ? ` · ${row.resets}` : ""}`);
  return lines;
}

export function chipTitle(t: TFunction, provider: UsageProvider): string {
  return t(provider === "claude" ? "statusbar.claude.aria" : "statusbar.codex.aria");
}

/** The chip's accessible name: its title and the first two tooltip lines. */
export function chipAccessibleName(t: TFunction, u: ProviderUsage, running: boolean, now: number): string {
  return [chipTitle(t, u.provider), ...tooltipLines(t, u, running, now).slice(0, 2)].join(" · ");
}

/** "Updated 5m ago", or "Updated just now". */
export function updatedText(t: TFunction, u: ProviderUsage | null, now: number): string {
  const ago = u ? dataAge(u.fetchedAt, now) : null;
  return ago ? t("statusbar.claude.updatedAgo", { ago }) : t("statusbar.claude.updatedNow");
}
