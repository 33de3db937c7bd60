// The meters' records mapped onto the chips' one shape.
import type { ClaudeUsage, CodexUsage, ProviderUsage, UsageWindow } from "./types";

const num = (v: unknown): number | null => (typeof v === "number" && Number.isFinite(v) ? v : null);

export function claudeProviderUsage(u: ClaudeUsage): ProviderUsage {
  const win = (w: { utilization?: unknown; resetsAt?: unknown } | null | undefined): UsageWindow | null =>
    w ? { utilization: num(w.utilization), windowMinutes: null, resetsAt: typeof w.resetsAt === "string" ? w.resetsAt : null } : null;
  return {
    provider: "claude",
    status: u.status,
    fetchedAt: num(u.fetchedAt) ?? 0,
    primary: win(u.usage?.fiveHour),
    secondary: win(u.usage?.sevenDay),
    hasUsage: u.usage != null,
    email: u.account?.email || null,
    plan: u.account?.plan ?? null,
  };
}

export function codexProviderUsage(u: CodexUsage): ProviderUsage {
  const win = (w: { utilization?: unknown; windowMinutes?: unknown; resetsAt?: unknown } | null | undefined): UsageWindow | null =>
    w ? { utilization: num(w.utilization), windowMinutes: num(w.windowMinutes), resetsAt: num(w.resetsAt) } : null;
  return {
    provider: "codex",
    status: u.status,
    fetchedAt: num(u.fetchedAt) ?? 0,
    primary: win(u.usage?.primary),
    secondary: win(u.usage?.secondary),
    hasUsage: u.usage != null,
    email: null,
    plan: typeof u.plan === "string" ? u.plan : null,
  };
}
