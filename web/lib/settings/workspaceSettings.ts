// The workspace settings: one object per workspace, kept in local storage and mirrored (without
// its credential, the webhook address) into `.orvane/settings.json`. Every read and every write
// passes through `normalizeWorkspaceSettings`, which also decides what is stored: a switch only
// when it differs from its default, no empty values, nothing invalid.
import { discordWebhookHosts } from "@/lib/client";

export interface WorkspaceSettings {
  attachmentFolders?: string[];
  defaultAttachmentFolder?: string;
  todoListName?: string;
  todoGroups?: string[];
  todoLabels?: Record<string, string[]>;
  linkDigestEnabled?: boolean;
  linkDigestFolder?: string;
  linkDigestAnalyze?: boolean;
  discordWebhookUrl?: string;
  discordNotifyInbox?: boolean;
  discordChannelEnabled?: boolean;
  discordChannelId?: string;
  discordChannelAllowedUserIds?: string[];
  autoCreatePrOnTaskDone?: boolean;
  codeTaskFolder?: string;
  reminderResearchEnabled?: boolean;
  mindmapAutoLinkEnabled?: boolean;
  masterAgentEnabled?: boolean;
  masterAgentPersona?: string;
  masterMemoryEnabled?: boolean;
  masterMemoryCompactContext?: boolean;
  masterNotifySystem?: boolean;
  agentTaskPipelineEnabled?: boolean;
  agentTaskAutoRun?: boolean;
  changeAdvisorEnabled?: boolean;
  changeAdvisorWebSearch?: boolean;
  changeAdvisorInlineComments?: boolean;
  workTrendEnabled?: boolean;
  workTrendHour?: number;
  commentAutoAnswer?: boolean;
  reviewPeriodic?: boolean;
  reviewMindmapOnChange?: boolean;
  reviewWebSearch?: boolean;
  reviewAutoInstances?: boolean;
  capabilityAutoRun?: boolean;
  ontologyExcludeCode?: boolean;
  ontologyExcludeFolders?: string[];
}

/** The switches with their defaults. */
export const SWITCH_DEFAULTS = {
  linkDigestEnabled: false,
  linkDigestAnalyze: true,
  discordNotifyInbox: false,
  discordChannelEnabled: false,
  autoCreatePrOnTaskDone: false,
  reminderResearchEnabled: false,
  mindmapAutoLinkEnabled: false,
  masterAgentEnabled: true,
  masterMemoryEnabled: true,
  masterMemoryCompactContext: false,
  masterNotifySystem: true,
  agentTaskPipelineEnabled: true,
  agentTaskAutoRun: false,
  changeAdvisorEnabled: true,
  changeAdvisorWebSearch: false,
  changeAdvisorInlineComments: false,
  workTrendEnabled: true,
  commentAutoAnswer: true,
  reviewPeriodic: false,
  reviewMindmapOnChange: false,
  reviewWebSearch: false,
  reviewAutoInstances: true,
  capabilityAutoRun: true,
  ontologyExcludeCode: false,
} as const satisfies Partial<Record<keyof WorkspaceSettings, boolean>>;

export type SwitchName = keyof typeof SWITCH_DEFAULTS;

export const DEFAULT_ATTACHMENT_FOLDERS = ["_files", ".files"] as const;
export const DEFAULT_LINK_DIGEST_FOLDER = "링크 정리";
export const DEFAULT_TODO_LIST_NAME = "ORVANE";
export const DEFAULT_WORK_TREND_HOUR = 9;
export const PERSONA_MAX = 4000;
export const TODO_LABEL_MAX = 32;
export const ALLOWED_USERS_MAX = 50;

function isObject(v: unknown): v is Record<string, unknown> {
  return typeof v === "object" && v !== null && !Array.isArray(v);
}

const trimmed = (v: unknown) => (typeof v === "string" ? v.trim() : "");
const unique = <T>(list: T[]) => [...new Set(list)];

/** A folder name: trimmed, outer slashes and backslashes removed; null when it names no single folder. */
export function normalizeFolderName(v: unknown): string | null {
  const name = trimmed(v).replace(/^[/\\]+|[/\\]+$/g, "");
  if (name === "" || name === "." || name === ".." || /[/\\]/.test(name)) return null;
  return name;
}

/** A relative folder path: "\" as "/", outer slashes removed; null when a segment is empty, "." or "..". */
export function normalizeRelativePath(v: unknown): string | null {
  const path = trimmed(v)
    .replace(/\\/g, "/")
    .replace(/^\/+|\/+$/g, "");
  if (path === "") return null;
  return path.split("/").some((s) => s === "" || s === "." || s === "..") ? null : path;
}

/** A Discord id: 1 to 32 decimal digits. */
export function normalizeDiscordId(v: unknown): string | null {
  const id = typeof v === "number" && Number.isSafeInteger(v) && v >= 0 ? String(v) : trimmed(v);
  return /^\d{1,32}$/.test(id) ? id : null;
}

/** A Discord webhook address in normalised form, or null: https, a Discord host, "/api/webhooks/" in the path. */
export function normalizeWebhookUrl(v: unknown): string | null {
  const text = trimmed(v);
  if (!text) return null;
  let url: URL;
  try {
    url = new URL(text);
  } catch {
    return null;
  }
  if (url.protocol !== "https:") return null;
  if (!discordWebhookHosts().includes(url.hostname.toLowerCase())) return null;
  if (!url.pathname.includes("/api/webhooks/")) return null;
  return url.toString();
}

/** A reminder label: "#" and outer blanks dropped, blanks collapsed, at most 32 characters. */
function normalizeLabel(v: unknown): string {
  return trimmed(v).replace(/^#+/, "").replace(/\s+/g, " ").trim().slice(0, TODO_LABEL_MAX).trim();
}

function folderList(v: unknown): string[] {
  return Array.isArray(v) ? unique(v.map(normalizeFolderName).filter((n): n is string => n != null)) : [];
}

/** Splits the allowed-users field at blanks and commas. */
export function splitIds(text: string): string[] {
  return text.split(/[\s,]+/).filter(Boolean);
}

/**
 * The stored form of workspace settings: only valid values, switches only when they differ from
 * their default (`linkDigestAnalyze` whenever it is a boolean), no empty values. The older keys
 * of the Discord channel are read as the new ones.
 */
export function normalizeWorkspaceSettings(raw: unknown): WorkspaceSettings {
  const src = isObject(raw) ? raw : {};
  const out: WorkspaceSettings = {};

  const folders = folderList(src.attachmentFolders);
  if (folders.length) out.attachmentFolders = folders;
  const effectiveFolders = folders.length ? folders : [...DEFAULT_ATTACHMENT_FOLDERS];
  const defaultFolder = normalizeFolderName(src.defaultAttachmentFolder);
  if (defaultFolder && effectiveFolders.includes(defaultFolder)) out.defaultAttachmentFolder = defaultFolder;

  const listName = trimmed(src.todoListName);
  if (listName) out.todoListName = listName;
  if (Array.isArray(src.todoGroups)) {
    const groups = unique(src.todoGroups.map(trimmed).filter(Boolean));
    if (groups.length) out.todoGroups = groups;
  }
  if (isObject(src.todoLabels)) {
    const labels: Record<string, string[]> = {};
    for (const [id, list] of Object.entries(src.todoLabels)) {
      if (!Array.isArray(list)) continue;
      const clean = unique(list.map(normalizeLabel).filter(Boolean));
      if (clean.length) labels[id] = clean;
    }
    if (Object.keys(labels).length) out.todoLabels = labels;
  }

  const digestFolder = normalizeFolderName(src.linkDigestFolder);
  if (digestFolder) out.linkDigestFolder = digestFolder;
  const webhook = normalizeWebhookUrl(src.discordWebhookUrl);
  if (webhook) out.discordWebhookUrl = webhook;

  const channelId = normalizeDiscordId(src.discordChannelId ?? src.discordCommandChannelId);
  if (channelId) out.discordChannelId = channelId;
  const users = src.discordChannelAllowedUserIds ?? src.discordCommandAllowedUserIds;
  if (Array.isArray(users)) {
    const ids = unique(users.map(normalizeDiscordId).filter((id): id is string => id != null)).slice(0, ALLOWED_USERS_MAX);
    if (ids.length) out.discordChannelAllowedUserIds = ids;
  }

  const codeFolder = trimmed(src.codeTaskFolder);
  if (codeFolder) out.codeTaskFolder = codeFolder;
  const persona = trimmed(src.masterAgentPersona).slice(0, PERSONA_MAX).trim();
  if (persona) out.masterAgentPersona = persona;

  if (typeof src.workTrendHour === "number" && Number.isFinite(src.workTrendHour)) {
    const hour = Math.min(23, Math.max(0, Math.trunc(src.workTrendHour)));
    if (hour !== DEFAULT_WORK_TREND_HOUR) out.workTrendHour = hour;
  }

  const paths = Array.isArray(src.ontologyExcludeFolders)
    ? unique(src.ontologyExcludeFolders.map(normalizeRelativePath).filter((p): p is string => p != null))
    : [];
  if (paths.length) out.ontologyExcludeFolders = paths;

  const switches = out as Record<string, unknown>;
  for (const [name, fallback] of Object.entries(SWITCH_DEFAULTS)) {
    let value = src[name];
    if (name === "discordChannelEnabled" && typeof value !== "boolean") value = src.discordCommandEnabled;
    if (typeof value !== "boolean") continue;
    if (name === "linkDigestAnalyze" || value !== fallback) switches[name] = value;
  }
  return out;
}

/** Every setting with its effective value (defaults filled in). */
export interface EffectiveWorkspaceSettings extends Required<
  Omit<WorkspaceSettings, "discordWebhookUrl" | "discordChannelId" | "codeTaskFolder" | "masterAgentPersona">
> {
  discordWebhookUrl?: string;
  discordChannelId?: string;
  codeTaskFolder?: string;
  masterAgentPersona?: string;
}

/** The settings as the features read them, defaults filled in; `displayName` names the to-do list by default. */
export function effectiveWorkspaceSettings(raw: unknown, displayName?: string): EffectiveWorkspaceSettings {
  const s = normalizeWorkspaceSettings(raw);
  const attachmentFolders = s.attachmentFolders ?? [...DEFAULT_ATTACHMENT_FOLDERS];
  const todoListName = s.todoListName ?? (displayName?.trim() || DEFAULT_TODO_LIST_NAME);
  const switches = Object.fromEntries(
    Object.entries(SWITCH_DEFAULTS).map(([name, fallback]) => [name, (s as Record<string, unknown>)[name] ?? fallback]),
  ) as Record<SwitchName, boolean>;
  return {
    ...switches,
    attachmentFolders,
    defaultAttachmentFolder: s.defaultAttachmentFolder ?? attachmentFolders[0],
    todoListName,
    todoGroups: s.todoGroups ?? [todoListName],
    todoLabels: s.todoLabels ?? {},
    linkDigestFolder: s.linkDigestFolder ?? DEFAULT_LINK_DIGEST_FOLDER,
    discordChannelAllowedUserIds: s.discordChannelAllowedUserIds ?? [],
    workTrendHour: s.workTrendHour ?? DEFAULT_WORK_TREND_HOUR,
    ontologyExcludeFolders: s.ontologyExcludeFolders ?? [],
    ...(s.discordWebhookUrl ? { discordWebhookUrl: s.discordWebhookUrl } : {}),
    ...(s.discordChannelId ? { discordChannelId: s.discordChannelId } : {}),
    ...(s.codeTaskFolder ? { codeTaskFolder: s.codeTaskFolder } : {}),
    ...(s.masterAgentPersona ? { masterAgentPersona: s.masterAgentPersona } : {}),
  };
}

/** The Discord notification is on only with the switch and a webhook address. */
export function discordNotifyActive(s: WorkspaceSettings): boolean {
  return s.discordNotifyInbox === true && normalizeWebhookUrl(s.discordWebhookUrl) != null;
}

/** The Discord channel gateway is on only with the switch, a valid channel id and an allowed user. */
export function discordGatewayActive(s: WorkspaceSettings): boolean {
  const n = normalizeWorkspaceSettings(s);
  return n.discordChannelEnabled === true && n.discordChannelId != null && (n.discordChannelAllowedUserIds?.length ?? 0) > 0;
}

/** The hour the work trend runs at. */
export function workTrendHourOf(s: WorkspaceSettings): number {
  return normalizeWorkspaceSettings(s).workTrendHour ?? DEFAULT_WORK_TREND_HOUR;
}
