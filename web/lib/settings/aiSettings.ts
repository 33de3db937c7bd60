// The AI settings of a workspace: the provider catalogue, the user's profiles (provider, key,
// model, agent approval mode), the profiles chosen for chat, ontology analysis and minutes, and
// the transcription settings. Keys are credentials: they live in the credential store, never in
// the stored copies; `withoutCredentials` is what local storage and the settings file receive.
import { CLI_BINARIES, isCliProvider, isUsableProfile as isUsableAiProfile, LOCAL_PROVIDER } from "@/lib/ai";
import type { TFunction } from "@/lib/i18n";

export type ProviderId = "openrouter" | "anthropic" | "openai" | "gemini" | "nvidia" | "mlx-vlm" | "claude-cli" | "codex-cli";

export interface ProviderInfo {
  id: ProviderId;
  label: string;
  defaultModel: string;
  models: readonly string[];
  tools: boolean;
  cliBinary?: string;
}

export const PROVIDERS: readonly ProviderInfo[] = [
  {
    id: "openrouter",
    label: "OpenRouter",
    defaultModel: "openai/gpt-4o-mini",
    models: [
      "openai/gpt-4o-mini",
      "openai/gpt-4o",
      "openai/gpt-4.1",
      "anthropic/claude-sonnet-4.5",
      "anthropic/claude-opus-4.1",
      "google/gemini-2.5-pro",
      "google/gemini-2.0-flash",
    ],
    tools: true,
  },
  {
    id: "anthropic",
    label: "Claude",
    defaultModel: "claude-sonnet-4-5",
    models: ["claude-opus-4-1", "claude-sonnet-4-5", "claude-haiku-4-5", "claude-3-5-sonnet-latest", "claude-3-5-haiku-latest"],
    tools: true,
  },
  {
    id: "openai",
    label: "GPT",
    defaultModel: "gpt-4o-mini",
    models: ["gpt-4o-mini", "gpt-4o", "gpt-4.1", "gpt-4.1-mini", "o3", "o4-mini"],
    tools: true,
  },
  {
    id: "gemini",
    label: "Gemini",
    defaultModel: "gemini-2.0-flash",
    models: ["gemini-2.5-pro", "gemini-2.5-flash", "gemini-2.0-flash", "gemini-1.5-pro"],
    tools: false,
  },
  {
    id: "nvidia",
    label: "NVIDIA",
    defaultModel: "nvidia/nemotron-3-super-120b-a12b",
    models: [
      "nvidia/nemotron-3-super-120b-a12b",
      "nvidia/nemotron-3-ultra-550b-a55b",
      "nvidia/nemotron-3-nano-30b-a3b",
      "nvidia/llama-3.3-nemotron-super-49b-v1.5",
      "meta/llama-3.3-70b-instruct",
      "deepseek-ai/deepseek-v4-flash-0731",
      "moonshotai/kimi-k2.6",
      "z-ai/glm-5.2",
      "openai/gpt-oss-120b",
      "mistralai/mistral-nemotron",
    ],
    tools: true,
  },
  { id: LOCAL_PROVIDER, label: "로컬 MLX", defaultModel: "", models: [], tools: true },
  {
    id: "claude-cli",
    label: "Claude Code (CLI)",
    defaultModel: "",
    models: ["opus", "sonnet", "haiku"],
    tools: false,
    cliBinary: CLI_BINARIES["claude-cli"],
  },
  {
    id: "codex-cli",
    label: "Codex (CLI)",
    defaultModel: "",
    models: ["gpt-5-codex", "gpt-5", "gpt-4.1", "o3", "o4-mini"],
    tools: false,
    cliBinary: CLI_BINARIES["codex-cli"],
  },
];

export const NEW_PROFILE_NAME = "새 프로필";
export const DEFAULT_PROFILE_ID = "default";

const PROVIDER_IDS = new Set<string>(PROVIDERS.map((p) => p.id));

export function isProviderId(v: unknown): v is ProviderId {
  return typeof v === "string" && PROVIDER_IDS.has(v);
}

/** The catalogue entry; an unknown id resolves to the first entry. */
export function providerInfo(id: string | null | undefined): ProviderInfo {
  return PROVIDERS.find((p) => p.id === id) ?? PROVIDERS[0];
}

export { isCliProvider };

export type ApprovalMode = "full-auto" | "ask" | "safe";
export const APPROVAL_MODES: readonly ApprovalMode[] = ["full-auto", "ask", "safe"];

export interface AiProfile {
  id: string;
  name: string;
  provider: ProviderId | null;
  apiKey: string;
  model: string;
  localBaseUrl?: string;
  agentApprovalMode?: ApprovalMode;
  agentAutoApprove?: boolean;
}

export type TranscribeMethod = "openrouter-qwen" | "apple" | "whisper";

export interface TranscribeSettings {
  transcribeMethod: TranscribeMethod;
  transcribeModel: string;
  transcribeApiKey: string;
  transcribeLocale: string;
}

export interface AiSettings {
  profiles: AiProfile[];
  selectedId: string;
  ontologyProfileId?: string;
  minutesProfileId?: string;
  transcribe: TranscribeSettings;
}

export type AiCallSettings = Pick<AiProfile, "provider" | "apiKey" | "model" | "localBaseUrl" | "agentAutoApprove" | "agentApprovalMode"> &
  TranscribeSettings;

export const TRANSCRIBE_METHODS: readonly TranscribeMethod[] = ["openrouter-qwen", "apple", "whisper"];
export const DEFAULT_TRANSCRIBE: TranscribeSettings = {
  transcribeMethod: "whisper",
  transcribeModel: "",
  transcribeApiKey: "",
  transcribeLocale: "",
};
export const QWEN_ASR_MODEL = "qwen/qwen3-asr-flash-2026-02-10";

function isObject(v: unknown): v is Record<string, unknown> {
  return typeof v === "object" && v !== null && !Array.isArray(v);
}
const str = (v: unknown) => (typeof v === "string" ? v : "");

/** The default name of a profile: its provider's label, or "새 프로필" without one. */
export function defaultProfileName(provider: ProviderId | null): string {
  return provider ? providerInfo(provider).label : NEW_PROFILE_NAME;
}

/** A profile's name as shown: the stored default name in the interface's language, any other as written. */
export function profileName(name: string, t: TFunction): string {
  return name === NEW_PROFILE_NAME ? t("settings.ai.newProfile") : name;
}

export function freshProfile(id = DEFAULT_PROFILE_ID): AiProfile {
  return { id, name: NEW_PROFILE_NAME, provider: null, apiKey: "", model: "" };
}

export function defaultAiSettings(): AiSettings {
  return { profiles: [freshProfile()], selectedId: DEFAULT_PROFILE_ID, transcribe: { ...DEFAULT_TRANSCRIBE } };
}

function decodeProfile(raw: Record<string, unknown>, fallbackId: string): AiProfile {
  const provider = isProviderId(raw.provider) ? raw.provider : null;
  const id = str(raw.id).trim() || fallbackId;
  const profile: AiProfile = {
    id,
    name: typeof raw.name === "string" ? raw.name : defaultProfileName(provider),
    provider,
    apiKey: str(raw.apiKey),
    model: str(raw.model),
  };
  if (typeof raw.localBaseUrl === "string" && raw.localBaseUrl) profile.localBaseUrl = raw.localBaseUrl;
  if (APPROVAL_MODES.includes(raw.agentApprovalMode as ApprovalMode)) profile.agentApprovalMode = raw.agentApprovalMode as ApprovalMode;
  if (typeof raw.agentAutoApprove === "boolean") profile.agentAutoApprove = raw.agentAutoApprove;
  return profile;
}

export function decodeTranscribe(raw: unknown): TranscribeSettings {
  const t = isObject(raw) ? raw : {};
  return {
    transcribeMethod: TRANSCRIBE_METHODS.includes(t.transcribeMethod as TranscribeMethod)
      ? (t.transcribeMethod as TranscribeMethod)
      : DEFAULT_TRANSCRIBE.transcribeMethod,
    transcribeModel: str(t.transcribeModel),
    transcribeApiKey: str(t.transcribeApiKey),
    transcribeLocale: str(t.transcribeLocale),
  };
}

/**
 * Reads a stored object: the older flat form {provider, apiKey, model, …} becomes one profile
 * "default"; without a usable profile list the answer is null (the caller takes the defaults).
 */
export function decodeAiSettings(raw: unknown): AiSettings | null {
  if (!isObject(raw)) return null;
  if (!Array.isArray(raw.profiles)) {
    if (!("provider" in raw) && !("apiKey" in raw) && !("model" in raw)) return null;
    const profile = decodeProfile({ ...raw, id: DEFAULT_PROFILE_ID, name: raw.name }, DEFAULT_PROFILE_ID);
    return { profiles: [profile], selectedId: profile.id, transcribe: decodeTranscribe(raw.transcribe ?? raw) };
  }
  const profiles: AiProfile[] = [];
  raw.profiles.forEach((p, i) => {
    if (!isObject(p)) return;
    const profile = decodeProfile(p, i === 0 ? DEFAULT_PROFILE_ID : `profile-${i}`);
    if (!profiles.some((q) => q.id === profile.id)) profiles.push(profile);
  });
  if (!profiles.length) return null;
  const names = (id: unknown) => typeof id === "string" && profiles.some((p) => p.id === id);
  const out: AiSettings = {
    profiles,
    selectedId: names(raw.selectedId) ? (raw.selectedId as string) : profiles[0].id,
    transcribe: decodeTranscribe(raw.transcribe),
  };
  if (names(raw.ontologyProfileId)) out.ontologyProfileId = raw.ontologyProfileId as string;
  if (names(raw.minutesProfileId)) out.minutesProfileId = raw.minutesProfileId as string;
  return out;
}

/** The stored settings, or the defaults. */
export function readAiSettingsValue(raw: unknown): AiSettings {
  return decodeAiSettings(raw) ?? defaultAiSettings();
}

/** The copy that local storage and the settings file receive: every key emptied. */
export function withoutCredentials(s: AiSettings): AiSettings {
  return {
    ...s,
    profiles: s.profiles.map((p) => ({ ...p, apiKey: "" })),
    transcribe: { ...s.transcribe, transcribeApiKey: "" },
  };
}

export function approvalModeOf(p: Pick<AiProfile, "agentApprovalMode" | "agentAutoApprove">): ApprovalMode {
  return p.agentApprovalMode ?? (p.agentAutoApprove === true ? "full-auto" : "ask");
}

export function effectiveModel(p: Pick<AiProfile, "provider" | "model">): string {
  return p.model.trim() || (p.provider ? providerInfo(p.provider).defaultModel : "");
}

/** Whether the profile can make a model call (the AI face's one rule). */
export function isUsableProfile(p: AiProfile): boolean {
  return isUsableAiProfile(p);
}

export function selectedProfile(s: AiSettings): AiProfile {
  return s.profiles.find((p) => p.id === s.selectedId) ?? s.profiles[0];
}

function callSettingsOf(p: AiProfile, t: TranscribeSettings, approval: boolean): AiCallSettings {
  const out: AiCallSettings = { provider: p.provider, apiKey: p.apiKey, model: p.model, ...t };
  if (p.localBaseUrl) out.localBaseUrl = p.localBaseUrl;
  if (approval) {
    if (p.agentApprovalMode) out.agentApprovalMode = p.agentApprovalMode;
    if (p.agentAutoApprove != null) out.agentAutoApprove = p.agentAutoApprove;
  }
  return out;
}

/** What the clients receive for chat, or for a named profile (an unknown id falls back to chat). */
export function callSettings(s: AiSettings, profileId?: string): AiCallSettings {
  const p = (profileId && s.profiles.find((q) => q.id === profileId)) || selectedProfile(s);
  return callSettingsOf(p, s.transcribe, true);
}

export function ontologySettings(s: AiSettings): AiCallSettings {
  const p = s.profiles.find((q) => q.id === s.ontologyProfileId) ?? selectedProfile(s);
  return callSettingsOf(p, s.transcribe, false);
}

export function minutesSettings(s: AiSettings): AiCallSettings {
  const p = s.profiles.find((q) => q.id === s.minutesProfileId) ?? selectedProfile(s);
  return callSettingsOf(p, s.transcribe, false);
}

const TRANSCRIBE_FIELDS = new Set(["transcribeMethod", "transcribeModel", "transcribeApiKey", "transcribeLocale"]);

/** Updates the selected profile; the four transcription fields go to `transcribe`. */
export function updateSelected(s: AiSettings, patch: Partial<AiCallSettings & Pick<AiProfile, "name">>): AiSettings {
  const profilePatch: Record<string, unknown> = {};
  const transcribePatch: Record<string, unknown> = {};
  for (const [k, v] of Object.entries(patch)) (TRANSCRIBE_FIELDS.has(k) ? transcribePatch : profilePatch)[k] = v;
  return {
    ...s,
    transcribe: decodeTranscribe({ ...s.transcribe, ...transcribePatch }),
    profiles: s.profiles.map((p) => (p.id === s.selectedId ? { ...p, ...profilePatch } : p)),
  };
}

export function selectProfile(s: AiSettings, id: string): AiSettings {
  return s.profiles.some((p) => p.id === id) ? { ...s, selectedId: id } : s;
}

export function addProfile(s: AiSettings, id: string): AiSettings {
  return { ...s, profiles: [...s.profiles, freshProfile(id)], selectedId: id };
}

/** Removing the last profile leaves a fresh "default"; the selection passes to the first remaining. */
export function removeProfile(s: AiSettings, id: string): AiSettings {
  const rest = s.profiles.filter((p) => p.id !== id);
  if (!rest.length) return { ...defaultAiSettings(), transcribe: s.transcribe };
  const out: AiSettings = { ...s, profiles: rest, selectedId: s.selectedId === id ? rest[0].id : s.selectedId };
  if (out.ontologyProfileId === id) delete out.ontologyProfileId;
  if (out.minutesProfileId === id) delete out.minutesProfileId;
  return out;
}

export function renameProfile(s: AiSettings, id: string, name: string): AiSettings {
  return { ...s, profiles: s.profiles.map((p) => (p.id === id ? { ...p, name } : p)) };
}

/** An id that names no profile clears the choice. */
export function selectOntologyProfile(s: AiSettings, id: string | null): AiSettings {
  const out = { ...s };
  if (id && s.profiles.some((p) => p.id === id)) out.ontologyProfileId = id;
  else delete out.ontologyProfileId;
  return out;
}

export function selectMinutesProfile(s: AiSettings, id: string | null): AiSettings {
  const out = { ...s };
  if (id && s.profiles.some((p) => p.id === id)) out.minutesProfileId = id;
  else delete out.minutesProfileId;
  return out;
}

/** Profiles for detected CLIs: the selected empty profile takes the first, the rest get profiles of their own. */
export function ensureCliAgentProfiles(s: AiSettings, detected: { claude?: boolean; codex?: boolean }): AiSettings {
  const candidates: ProviderId[] = [];
  if (detected.claude) candidates.push("claude-cli");
  if (detected.codex) candidates.push("codex-cli");
  if (!candidates.length) return s;
  let out = s;
  const used = (id: ProviderId) => out.profiles.some((p) => p.provider === id);
  const selected = selectedProfile(out);
  if (!selected.provider && !used(candidates[0])) {
    const first = candidates[0];
    out = {
      ...out,
      profiles: out.profiles.map((p) =>
        p.id === selected.id
          ? { ...p, provider: first, apiKey: "", model: "", name: p.name === NEW_PROFILE_NAME ? providerInfo(first).label : p.name }
          : p,
      ),
    };
  }
  for (const provider of candidates) {
    if (used(provider)) continue;
    let id = `detected-${provider}`;
    for (let n = 2; out.profiles.some((p) => p.id === id); n++) id = `detected-${provider}-${n}`;
    out = { ...out, profiles: [...out.profiles, { id, name: providerInfo(provider).label, provider, apiKey: "", model: "" }] };
  }
  return out;
}
