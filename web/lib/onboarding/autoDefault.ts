// Setting AI up for the user when an agent CLI is installed: every detected CLI gets a profile,
// the selected profile without provider takes the first, and the record remembers that the
// choice was made for the user.
import { type CliAgents } from "./cli";
import { type CliProvider, type OnboardingAi } from "./ai";
import { markAiAutoDefaulted, readOnboarding } from "./record";

export function applyAiAutoDefault(root: string, isDesktop: boolean, detected: CliAgents, ai: OnboardingAi): void {
  if (!root || !isDesktop || !(detected.claude || detected.codex)) return;
  const hadProvider = Boolean(ai.selectedProfile(root)?.provider);
  ai.ensureCliAgentProfiles(root, detected);
  if (!hadProvider && !readOnboarding(root).aiAutoDefaulted) markAiAutoDefaulted(root);
}

/** The panel's "use Claude Code" and "use Codex". */
export function chooseCliProvider(root: string, provider: CliProvider, ai: OnboardingAi): void {
  if (!root) return;
  ai.setCliProvider(root, provider);
  markAiAutoDefaulted(root);
}
