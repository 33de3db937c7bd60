// The client-layer wrappers of the Discord relay's commands and events. Off the desktop they
// answer what the browser can: nothing is listened to, nothing is sent.
import { invoke, isBuilt, isDesktop, listen, type Unlisten } from "@/lib/client";
import { discordStatusAll, type DiscordListenerStatus } from "@/lib/settings";

export { botTokenDelete, botTokenHas, botTokenSet, discordStatusAll, type DiscordListenerStatus } from "@/lib/settings";

export const CHANNEL_MESSAGE_EVENT = "discord://channel-message";
export const FETCH_STATE_EVENT = "discord://fetch-state";

/** One channel the back end should listen to, with the users whose messages it relays. */
export interface DesiredChannel {
  channelId: string;
  allowedUserIds: string[];
}

/** A message of an allowed user, relayed by a channel's listener. */
export interface ChannelMessage {
  messageId: string;
  channelId: string;
  authorId: string;
  authorName: string;
  content: string;
}

export interface FetchState {
  channelId: string;
  fetching: boolean;
}

const text = (v: unknown): string => (typeof v === "string" ? v : "");

/** A relayed message, or null when the payload lacks an id. */
export function readChannelMessage(raw: unknown): ChannelMessage | null {
  if (!raw || typeof raw !== "object") return null;
  const o = raw as Record<string, unknown>;
  const m = {
    messageId: text(o.messageId),
    channelId: text(o.channelId),
    authorId: text(o.authorId),
    authorName: text(o.authorName),
    content: text(o.content),
  };
  return m.messageId && m.channelId && m.authorId ? m : null;
}

const can = (cmd: "discord_remote_sync" | "discord_remote_reply" | "discord_remote_send") => isDesktop() && isBuilt(cmd);

/** Asks the back end to listen to exactly these channels; answers their statuses. */
export async function syncChannels(channels: readonly DesiredChannel[]): Promise<DiscordListenerStatus[]> {
  if (!can("discord_remote_sync")) return [];
  const answer = await invoke<unknown>("discord_remote_sync", {
    channels: channels.map((c) => ({ channelId: c.channelId, allowedUserIds: [...c.allowedUserIds] })),
  });
  return Array.isArray(answer) ? (answer as DiscordListenerStatus[]) : [];
}

/** Replies to a relayed message (the back end cuts long texts); failures propagate. */
export async function replyToMessage(message: Pick<ChannelMessage, "channelId" | "messageId">, content: string): Promise<void> {
  if (!can("discord_remote_reply")) return;
  await invoke("discord_remote_reply", { channelId: message.channelId, messageId: message.messageId, content });
}

/** Sends a text to a listened channel: true on success, false for blank input or any failure. */
export async function sendToChannel(channelId: string, content: string): Promise<boolean> {
  const channel = channelId.trim();
  const body = content.trim();
  if (!channel || !body || !can("discord_remote_send")) return false;
  try {
    await invoke("discord_remote_send", { channelId: channel, content: body });
    return true;
  } catch {
    return false;
  }
}

/** Listens to relayed messages; nothing arrives off the desktop. */
export function onChannelMessage(handler: (message: ChannelMessage) => void): Promise<Unlisten> {
  return listen(CHANNEL_MESSAGE_EVENT, (raw) => {
    const m = readChannelMessage(raw);
    if (m) handler(m);
  });
}

/** Listens to the listeners' fetch state; nothing arrives off the desktop. */
export function onFetchState(handler: (state: FetchState) => void): Promise<Unlisten> {
  return listen(FETCH_STATE_EVENT, (raw) => {
    const o = (raw ?? {}) as Record<string, unknown>;
    handler({ channelId: text(o.channelId), fetching: o.fetching === true });
  });
}
