// The usage queries: the desktop's commands, else the local bridge with its token, else none.
// Refetched every 5 min while the last answer is "ok" and every 15 s otherwise, fresh for 4 min,
// retried once, never on focus, and asked only while the agent's CLI is installed.
import { useQuery } from "@tanstack/react-query";

import { bridgeRequestOrNull, hasBridgeConnection, invoke, isBuilt, isDesktop } from "@/lib/client";

import { detectCliAgents, NO_CLI_AGENTS, type CliAgents } from "../cli";
import { claudeProviderUsage, codexProviderUsage } from "./map";
import type { ClaudeUsage, CodexUsage, ProviderUsage, UsageProvider } from "./types";

export const USAGE_OK_REFETCH_MS = 300_000;
export const USAGE_RETRY_REFETCH_MS = 15_000;
export const USAGE_STALE_MS = 240_000;

export const usageKeys = {
  claude: ["claude", "usage"] as const,
  codex: ["codex", "usage"] as const,
};

const COMMANDS = { claude: "claude_usage", codex: "codex_usage" } as const;

/** One meter's record, or null where none can be asked (a bridge's failure is null too). */
export async function fetchUsage(provider: "claude"): Promise<ClaudeUsage | null>;
export async function fetchUsage(provider: "codex"): Promise<CodexUsage | null>;
export async function fetchUsage(provider: UsageProvider): Promise<ClaudeUsage | CodexUsage | null>;
export async function fetchUsage(provider: UsageProvider): Promise<ClaudeUsage | CodexUsage | null> {
  if (isDesktop()) {
    if (!isBuilt(COMMANDS[provider])) return null;
    return (await invoke<ClaudeUsage | CodexUsage>(COMMANDS[provider])) ?? null;
  }
  if (hasBridgeConnection()) return bridgeRequestOrNull<ClaudeUsage | CodexUsage>(`/api/${provider}/usage`);
  return null;
}

export function usageQueryOptions(provider: UsageProvider, installed: boolean) {
  return {
    queryKey: usageKeys[provider],
    queryFn: () => fetchUsage(provider),
    enabled: installed,
    staleTime: USAGE_STALE_MS,
    retry: 1,
    refetchOnWindowFocus: false,
    refetchInterval: (query: { state: { data: ClaudeUsage | CodexUsage | null | undefined } }) =>
      query.state.data?.status === "ok" ? USAGE_OK_REFETCH_MS : USAGE_RETRY_REFETCH_MS,
  };
}

/** Which agent CLIs are installed (none until the detection answers). */
export function useCliAgents(): CliAgents {
  const q = useQuery({ queryKey: ["cli", "agents"], queryFn: () => detectCliAgents(), staleTime: 60_000, refetchOnWindowFocus: false });
  return q.data ?? NO_CLI_AGENTS;
}

/** The agent's usage in the chips' shape; undefined while loading or not installed, null without data. */
export function useProviderUsage(provider: UsageProvider): { installed: boolean; usage: ProviderUsage | null | undefined } {
  const installed = useCliAgents()[provider];
  const q = useQuery(usageQueryOptions(provider, installed));
  const data = q.data;
  const usage =
    data === undefined
      ? undefined
      : data === null
        ? null
        : provider === "claude"
          ? claudeProviderUsage(data as ClaudeUsage)
          : codexProviderUsage(data as CodexUsage);
  return { installed, usage };
}
