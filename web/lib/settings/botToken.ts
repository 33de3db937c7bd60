// The Discord bot token field's states. The token itself lives only in the back end's keyring
// item; the dialog asks whether one is stored, saves a new one or deletes it, and never shows it.
import { dispatchSettingsEvent, invoke, isBuilt, isDesktop, SETTINGS_EVENTS } from "@/lib/client";

export type BotTokenState = "checking" | "stored" | "missing" | "saving" | "error";

export type BotTokenEvent =
  | { type: "has"; stored: boolean }
  | { type: "hasFailed" }
  | { type: "save" }
  | { type: "saved" }
  | { type: "delete" }
  | { type: "deleted" }
  | { type: "failed" }
  | { type: "typed" };

export function botTokenStep(state: BotTokenState, event: BotTokenEvent): BotTokenState {
  switch (event.type) {
    case "has":
      return state === "checking" ? (event.stored ? "stored" : "missing") : state;
    case "hasFailed":
      return state === "checking" ? "error" : state;
    case "save":
    case "delete":
      return state === "saving" || state === "checking" ? state : "saving";
    case "saved":
      return state === "saving" ? "stored" : state;
    case "deleted":
      return state === "saving" ? "missing" : state;
    case "failed":
      return state === "saving" ? "error" : state;
    case "typed":
      return state === "error" ? "missing" : state;
  }
}

const can = (cmd: "discord_bot_token_has" | "discord_bot_token_set" | "discord_bot_token_delete" | "discord_remote_status_all") =>
  isDesktop() && isBuilt(cmd);

/** What setting the token answers off the desktop. */
export const DISCORD_DESKTOP_ONLY = "Discord channel integration requires the desktop app";

export async function botTokenHas(): Promise<boolean> {
  if (!can("discord_bot_token_has")) return false;
  return (await invoke<boolean>("discord_bot_token_has")) === true;
}

export async function botTokenSet(token: string): Promise<void> {
  if (!can("discord_bot_token_set")) throw new Error(DISCORD_DESKTOP_ONLY);
  await invoke("discord_bot_token_set", { token: token.trim() });
  dispatchSettingsEvent(SETTINGS_EVENTS.discordBotTokenChanged);
}

export async function botTokenDelete(): Promise<void> {
  if (!can("discord_bot_token_delete")) return;
  await invoke("discord_bot_token_delete");
  dispatchSettingsEvent(SETTINGS_EVENTS.discordBotTokenChanged);
}

/** One channel listener's status, as the back end reports it. */
export interface DiscordListenerStatus {
  running: boolean;
  channelId: string;
  lastError: string | null;
  lastMessageId: string | null;
  receivedCount: number;
  repliedCount: number;
}

/** The statuses of the back end's channel listeners; none off the desktop. */
export async function discordStatusAll(): Promise<DiscordListenerStatus[]> {
  if (!can("discord_remote_status_all")) return [];
  const answer = await invoke<unknown>("discord_remote_status_all");
  return Array.isArray(answer) ? (answer as DiscordListenerStatus[]) : [];
}
