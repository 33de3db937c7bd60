// Discord: the webhook that notifies of the inbox (a credential, kept out of the file) and the
// channel whose allowed users may send commands.
import { discordWebhookHosts } from "@/lib/client";

import { effectiveSwitches, switchesOf, trimmed, unique, type SettingsSlice, type StoredSettings } from "../slice";

export interface DiscordSettings {
  discordWebhookUrl?: string;
  discordNotifyInbox?: boolean;
  discordChannelEnabled?: boolean;
  discordChannelId?: string;
  discordChannelAllowedUserIds?: string[];
}

export type EffectiveDiscordSettings = Required<Omit<DiscordSettings, "discordWebhookUrl" | "discordChannelId">> &
  Pick<DiscordSettings, "discordWebhookUrl" | "discordChannelId">;

export const ALLOWED_USERS_MAX = 50;
const SWITCHES = { discordNotifyInbox: false, discordChannelEnabled: false };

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

/** Splits the allowed-users field at blanks and commas. */
export function splitIds(text: string): string[] {
  return text.split(/[\s,]+/).filter(Boolean);
}

export const discordSettings: SettingsSlice<DiscordSettings, EffectiveDiscordSettings> = {
  id: "discord",
  keys: ["discordWebhookUrl", "discordNotifyInbox", "discordChannelEnabled", "discordChannelId", "discordChannelAllowedUserIds"],
  // the channel's keys of an older version, read as the new ones
  legacyKeys: ["discordCommandEnabled", "discordCommandChannelId", "discordCommandAllowedUserIds"],
  normalize(src) {
    const out: DiscordSettings = {};
    const webhook = normalizeWebhookUrl(src.discordWebhookUrl);
    if (webhook) out.discordWebhookUrl = webhook;
    const channelId = normalizeDiscordId(src.discordChannelId ?? src.discordCommandChannelId);
    if (channelId) out.discordChannelId = channelId;
    const users = src.discordChannelAllowedUserIds ?? src.discordCommandAllowedUserIds;
    if (Array.isArray(users)) {
      const ids = unique(users.map(normalizeDiscordId).filter((id): id is string => id != null)).slice(0, ALLOWED_USERS_MAX);
      if (ids.length) out.discordChannelAllowedUserIds = ids;
    }
    const switches = switchesOf(
      typeof src.discordChannelEnabled === "boolean" ? src : { ...src, discordChannelEnabled: src.discordCommandEnabled },
      SWITCHES,
    );
    return { ...out, ...switches };
  },
  effective(s) {
    return {
      ...effectiveSwitches(s, SWITCHES),
      discordChannelAllowedUserIds: s.discordChannelAllowedUserIds ?? [],
      ...(s.discordWebhookUrl ? { discordWebhookUrl: s.discordWebhookUrl } : {}),
      ...(s.discordChannelId ? { discordChannelId: s.discordChannelId } : {}),
    };
  },
};

/** The Discord notification is on only with the switch and a webhook address. */
export function discordNotifyActive(s: StoredSettings): boolean {
  return s.discordNotifyInbox === true && normalizeWebhookUrl(s.discordWebhookUrl) != null;
}

/** The Discord channel gateway is on only with the switch, a valid channel id and an allowed user. */
export function discordGatewayActive(s: StoredSettings): boolean {
  const n = discordSettings.normalize(s);
  return n.discordChannelEnabled === true && n.discordChannelId != null && (n.discordChannelAllowedUserIds?.length ?? 0) > 0;
}
