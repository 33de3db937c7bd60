// The addresses of the outside services the front end talks to. Each one is read at every use:
// from this device's record in local storage ("orvane:service-addresses", written by whoever
// deploys the application; there are no controls for it), else from the build's value, else
// from the default (the link preview and page reader have none: without an address they are off).
import { jsonStorage } from "./storage";

export const SERVICE_ADDRESSES_KEY = "orvane:service-addresses";

export interface ServiceAddresses {
  shareServer: string;
  linkPreview: string;
  pageReader: string;
  /** Figma's API. */
  figma: string;
  /** Figma's web address: its host and the "www" sub-domain (or the bare domain) are Figma links. */
  figmaWeb: string;
  /** Figma's embed endpoint ("<endpoint>/<kind>/<file key>?embed-host=..."). */
  figmaEmbed: string;
  youtube: string;
  /** The video service's still-image host (thumbnails at "<host>/vi/<id>/hqdefault.jpg"). */
  youtubeImages: string;
  /** The video service's web, mobile and privacy-enhanced hosts. */
  youtubeHosts: string[];
  /** Its short-link hosts, where the video id is the first path segment. */
  youtubeShortHosts: string[];
  /** The hosts a Discord webhook address may name. */
  discordWebhookHosts: string[];
  /** The AI providers' API base addresses. */
  openaiApi: string;
  openrouterApi: string;
  anthropicApi: string;
  geminiApi: string;
  nvidiaApi: string;
  /** The domain suffix (with its leading dot) of the NVIDIA API, whose calls go through the back end's relay. */
  nvidiaRelaySuffix: string;
  /** The product's web address, sent to OpenRouter as "HTTP-Referer". */
  productWeb: string;
  /** The agents' usage pages, opened from their usage panels. */
  claudeUsagePage: string;
  codexUsagePage: string;
  /** Per AI provider id: the page to get a key or install the CLI. */
  keyPages: Record<string, string>;
  /** The public model hub (its model search under "/api/models"). */
  huggingfaceHub: string;
  /** Project pages: "uv" (the installer tool), "mlx" (the local runtime). */
  projectPages: Record<string, string>;
  /** The keyless search engines' result pages: Naver's, DuckDuckGo's HTML results, Bing's. */
  naverSearch: string;
  duckduckgoSearch: string;
  bingSearch: string;
  /** Naver's own domains, its main domain first, then its content domain; links into them are not hits. */
  naverDomains: string[];
  /** DuckDuckGo's own domain; links into it are not hits. */
  duckduckgoDomains: string[];
  /** Bing's own domain first, then its maker's service domains; links into them are not hits. */
  bingDomains: string[];
}

const DEFAULTS: ServiceAddresses = {
  shareServer: "http://127.0.0.1:8787",
  linkPreview: "",
  pageReader: "",
  figma: "https://api.figma.com",
  figmaWeb: "https://www.figma.com",
  figmaEmbed: "https://embed.figma.com",
  youtube: "https://www.youtube.com",
  youtubeImages: "https://i.ytimg.com",
  youtubeHosts: ["youtube.com", "www.youtube.com", "m.youtube.com", "youtube-nocookie.com", "www.youtube-nocookie.com"],
  youtubeShortHosts: ["youtu.be", "www.youtu.be"],
  discordWebhookHosts: ["discord.com", "discordapp.com", "ptb.discord.com", "canary.discord.com"],
  openaiApi: "https://api.openai.com",
  openrouterApi: "https://openrouter.ai",
  anthropicApi: "https://api.anthropic.com",
  geminiApi: "https://generativelanguage.googleapis.com",
  nvidiaApi: "https://integrate.api.nvidia.com",
  nvidiaRelaySuffix: ".api.nvidia.com",
  productWeb: "https://orvane.app",
  claudeUsagePage: "https://claude.ai/settings/usage",
  codexUsagePage: "https://chatgpt.com/codex/settings/usage",
  keyPages: {
    openrouter: "https://openrouter.ai/keys",
    anthropic: "https://console.anthropic.com/settings/keys",
    openai: "https://platform.openai.com/api-keys",
    gemini: "https://aistudio.google.com/app/apikey",
    nvidia: "https://build.nvidia.com/settings/api-keys",
    "mlx-vlm": "https://github.com/Blaizzy/mlx-vlm",
    "claude-cli": "https://docs.anthropic.com/en/docs/claude-code",
    "codex-cli": "https://github.com/openai/codex",
  },
  huggingfaceHub: "https://huggingface.co",
  projectPages: { uv: "https://docs.astral.sh/uv/", mlx: "https://github.com/ml-explore/mlx", "mlx-vlm": "https://github.com/Blaizzy/mlx-vlm" },
  naverSearch: "https://search.naver.com",
  duckduckgoSearch: "https://html.duckduckgo.com",
  bingSearch: "https://www.bing.com",
  naverDomains: ["naver.com", "naver.net"],
  duckduckgoDomains: ["duckduckgo.com"],
  bingDomains: ["bing.com", "bing.net", "microsoft.com", "msn.com", "live.com", "office.com"],
};

function isObject(v: unknown): v is Record<string, unknown> {
  return typeof v === "object" && v !== null && !Array.isArray(v);
}

function parseBuildRecord(json: string | undefined): Record<string, unknown> {
  if (json == null || json.trim() === "") return {};
  try {
    const parsed: unknown = JSON.parse(json);
    return isObject(parsed) ? parsed : {};
  } catch {
    return {};
  }
}

// The build's values are fixed when the front end is built: read once for the texts they are read
// from (a long note asks for an address for each of its blocks).
let built: { json: string | undefined; share: string | undefined; record: Record<string, unknown> } | null = null;

/** The build's values: one JSON record, and the share server's own older variable. */
function buildRecord(): Record<string, unknown> {
  const json = process.env.NEXT_PUBLIC_SERVICE_ADDRESSES;
  const share = process.env.NEXT_PUBLIC_SHARE_SERVER_URL;
  if (built && built.json === json && built.share === share) return built.record;
  const record = parseBuildRecord(json);
  const shareServer = share?.trim();
  built = { json, share, record: shareServer && record.shareServer === undefined ? { ...record, shareServer } : record };
  return built.record;
}

function deviceRecord(): Record<string, unknown> {
  const stored = jsonStorage.get<unknown>(SERVICE_ADDRESSES_KEY);
  return isObject(stored) ? stored : {};
}

const text = (v: unknown) => (typeof v === "string" && v.trim() !== "" ? v.trim() : undefined);
const hosts = (v: unknown) => {
  if (!Array.isArray(v)) return undefined;
  const list = v
    .map(text)
    .filter((h): h is string => h != null)
    .map((h) => h.toLowerCase());
  return list.length ? list : undefined;
};

type TextName =
  | "shareServer"
  | "linkPreview"
  | "pageReader"
  | "figma"
  | "figmaWeb"
  | "figmaEmbed"
  | "youtube"
  | "youtubeImages"
  | "openaiApi"
  | "openrouterApi"
  | "anthropicApi"
  | "geminiApi"
  | "nvidiaApi"
  | "nvidiaRelaySuffix"
  | "productWeb"
  | "huggingfaceHub"
  | "naverSearch"
  | "duckduckgoSearch"
  | "bingSearch"

  | "claudeUsagePage"
  | "codexUsagePage";

/** One address: the device's, else the build's, else the default ("" for none). */
export function serviceAddress(name: TextName): string {
  return text(deviceRecord()[name]) ?? text(buildRecord()[name]) ?? DEFAULTS[name];
}

type HostsName = "discordWebhookHosts" | "youtubeHosts" | "youtubeShortHosts" | "naverDomains" | "duckduckgoDomains" | "bingDomains";

/** One host list, lower-cased: the device's, else the build's, else the default. */
export function serviceHosts(name: HostsName): string[] {
  return hosts(deviceRecord()[name]) ?? hosts(buildRecord()[name]) ?? DEFAULTS[name];
}

export function discordWebhookHosts(): string[] {
  return serviceHosts("discordWebhookHosts");
}

function pageOf(member: "keyPages" | "projectPages", id: string): string {
  const pick = (r: Record<string, unknown>) => (isObject(r[member]) ? text((r[member] as Record<string, unknown>)[id]) : undefined);
  return pick(deviceRecord()) ?? pick(buildRecord()) ?? DEFAULTS[member][id] ?? "";
}

/** The page where a provider's key is issued (or its CLI installed); "" when none is known. */
export function providerKeyPage(provider: string): string {
  return pageOf("keyPages", provider);
}

/** A project's page ("uv", "mlx"); "" when none is known. */
export function projectPage(project: string): string {
  return pageOf("projectPages", project);
}
