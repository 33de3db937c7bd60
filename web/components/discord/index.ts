// The Discord relay's views: the main window's services and the status bar's chip of the
// gateway's turns, registered by `contributeDiscord` of `@/lib/discord`.
export { DiscordGatewayService, DiscordOutboxService } from "./GatewayService";
export { GatewayTabMark, gatewayTurnsItem } from "./TurnsChip";
