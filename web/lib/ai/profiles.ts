// The provider ids every feature reads the same way, and the one rule for whether a profile can
// make a model call.

/** The local model server's provider id (an OpenAI-style server on this machine, called without a key). */
export const LOCAL_PROVIDER = "mlx-vlm";

export type CliProvider = "claude-cli" | "codex-cli";
/** The CLI agents, run as programs on the desktop rather than called over HTTP. */
export const CLI_PROVIDERS: readonly CliProvider[] = ["claude-cli", "codex-cli"];

/** The executable each CLI agent runs as (the settings' provider catalogue names the same). */
export const CLI_BINARIES: Readonly<Record<CliProvider, string>> = { "claude-cli": "claude", "codex-cli": "codex" };

/** The executable a provider id runs as, or null for a provider that is no CLI agent. */
export function cliBinaryOf(provider: string | null | undefined): string | null {
  return isCliProvider(provider) ? CLI_BINARIES[provider] : null;
}

export function isCliProvider(provider: string | null | undefined): provider is CliProvider {
  return provider != null && (CLI_PROVIDERS as readonly string[]).includes(provider);
}

/** A profile is usable when it names a provider and that is the local model, a CLI agent, or it has a key. */
export function isUsableProfile(profile: { provider?: string | null; apiKey?: string } | null | undefined): boolean {
  if (!profile?.provider) return false;
  return profile.provider === LOCAL_PROVIDER || isCliProvider(profile.provider) || (profile.apiKey ?? "").trim() !== "";
}
