// The usage meters' records as the back end answers them, and the one shape the status bar's
// chips and panels read for either agent.

export interface ClaudeRateUsage {
  utilization: number;
  resetsAt: string | null;
}

export interface ClaudeUsage {
  account: { email: string; displayName: string | null; organization: string | null; plan: string | null } | null;
  usage: { fiveHour: ClaudeRateUsage | null; sevenDay: ClaudeRateUsage | null } | null;
  status: "ok" | "token-expired" | "no-credentials" | "api-error" | string;
  fetchedAt: number;
}

export interface CodexRateWindow {
  utilization: number | null;
  windowMinutes: number | null;
  resetsAt: number | null;
}

export interface CodexUsage {
  usage: { primary: CodexRateWindow | null; secondary: CodexRateWindow | null } | null;
  plan: string | null;
  status: "ok" | "unavailable" | string;
  fetchedAt: number;
}

export type UsageProvider = "claude" | "codex";

/** One window: its used share, its length when known, its reset (seconds since the epoch, or a date text). */
export interface UsageWindow {
  utilization: number | null;
  windowMinutes: number | null;
  resetsAt: number | string | null;
}

/** What a usage chip and its panel show, for either agent. */
export interface ProviderUsage {
  provider: UsageProvider;
  status: string;
  fetchedAt: number;
  /** Claude: the five-hour window; Codex: the primary one. Null when absent. */
  primary: UsageWindow | null;
  /** Claude: the seven-day window; Codex: the secondary one. */
  secondary: UsageWindow | null;
  /** Whether the record carried usage at all. */
  hasUsage: boolean;
  /** Claude's account e-mail. */
  email: string | null;
  plan: string | null;
}
