"use client";
// The main window's Discord services: the gateway over the watched workspaces (desktop only)
// and the main workspace's activity outbox.
import { useEffect, useMemo } from "react";

import { activateGateway, channelSettings, configsSignature, gatewayConfigs, gatewayProfile, type GatewayConfig } from "../../lib/discord/gateway";
import { startOutbox } from "../../lib/discord/outbox";
import { discordSettings, useAiSettings, useSettingsSlice, selectedProfile } from "@/lib/settings";
import { folderName, readWorkspaceInfo, useWorkspaceStore, type BodyPanelProps } from "@/lib/workspace";

/** The gateway's configurations for the main workspace, its tabs and the recent ones. */
function useGatewayConfigs(): GatewayConfig[] {
  const store = useWorkspaceStore();
  const main = store.mainRoot ?? "";
  const [discord] = useSettingsSlice(main, discordSettings);
  const [ai] = useAiSettings(main);
  const profile = selectedProfile(ai);
  const roots = [main, ...store.workspaceTabs.map((e) => e.root), ...store.recents.map((e) => e.root)];
  const key = JSON.stringify([
    roots,
    discord.discordChannelEnabled,
    discord.discordChannelId,
    discord.discordChannelAllowedUserIds,
    profile.provider,
    profile.model,
  ]);
  const configs = useMemo(() => gatewayConfigs(roots, gatewayProfile), [key]); // eslint-disable-line react-hooks/exhaustive-deps
  const signature = configsSignature(configs);
  return useMemo(() => configs, [signature]); // eslint-disable-line react-hooks/exhaustive-deps
}

export function DiscordGatewayService({ isDesktop }: BodyPanelProps) {
  const configs = useGatewayConfigs();
  useEffect(() => {
    if (!isDesktop) return;
    const gateway = activateGateway(configs);
    return () => gateway.deactivate();
  }, [configs, isDesktop]);
  return null;
}

export function DiscordOutboxService({ root }: BodyPanelProps) {
  const [discord] = useSettingsSlice(root, discordSettings);
  const name = (root && readWorkspaceInfo(root).displayName?.trim()) || (root ? folderName(root) : "");
  const channel = root ? channelSettings(root) : null;
  const webhookUrl = discord.discordWebhookUrl ?? "";
  const webhookEnabled = discord.discordNotifyInbox && webhookUrl !== "";
  const channelEnabled = discord.discordNotifyInbox && channel?.enabled === true;
  const channelId = channel?.channelId ?? "";
  useEffect(
    () => startOutbox(root, name, { webhookEnabled, webhookUrl, channelEnabled, channelId }),
    [root, name, webhookEnabled, webhookUrl, channelEnabled, channelId],
  );
  return null;
}
