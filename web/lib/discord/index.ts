// The Discord relay's front end: the client wrappers of its commands and events, the gateway that
// answers a channel's messages through the workspace's CLI agent, its sessions and active turns,
// and the outbox that relays agent activities. `contributeDiscord` adds the main window's
// services, the status bar's chip of the gateway's turns and the workspace tabs' mark of those
// running in each workspace; the agent hub's activity log hands each appended entry to the outbox.
import { registerActivityOutbox } from "@/lib/agents";
import { registerFrameService, registerStatusItem, registerWorkspaceTabMark } from "@/lib/workspace";

import { DiscordGatewayService, DiscordOutboxService } from "../../components/discord/GatewayService";
import { GatewayTabMark, gatewayTurnsItem } from "../../components/discord/TurnsChip";
import { enqueueActivity } from "./outbox";

export * from "./client";
export * from "./format";
export * from "./gateway";
export * from "./outbox";
export * from "./sessions";
export * from "./turns";

let contributed = false;

export function contributeDiscord(): void {
  if (contributed) return;
  contributed = true;
  registerFrameService({ id: "discord.gateway", component: DiscordGatewayService });
  registerFrameService({ id: "discord.outbox", component: DiscordOutboxService });
  registerStatusItem(gatewayTurnsItem);
  registerWorkspaceTabMark({ id: "discord.gateway-turns", order: 20, component: GatewayTabMark });
  registerActivityOutbox((root, entry) => enqueueActivity(root, entry));
}
