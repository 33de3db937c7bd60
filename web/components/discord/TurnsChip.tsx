"use client";
// The status bar's background chip of the gateway's turns: a spinner while a Discord message is
// being answered, with each turn's workspace.
import { TURN_LABEL, useGatewayTurns, type GatewayTurn } from "../../lib/discord/turns";
import { useI18n } from "@/lib/i18n";
import { folderName, useWorkspaceStore, type StatusItem, type WorkspaceTabMarkProps } from "@/lib/workspace";

export const gatewayTurnsItem: StatusItem<readonly GatewayTurn[]> = {
  id: "discord.gateway-turns",
  side: "start",
  order: 11,
  useData: () => {
    const turns = useGatewayTurns();
    return turns.length > 0 ? turns : null;
  },
  keepsBar: () => true,
  Chip: function GatewayTurnsChip({ data: turns }) {
    const { t } = useI18n();
    const store = useWorkspaceStore();
    const nameOf = (root: string) => [...store.workspaceTabs, ...store.recents].find((e) => e.root === root)?.name ?? folderName(root);
    const running = turns.filter((x) => x.phase === "running");
    const label = turns[0].label;
    return (
      <span
        className="orv-statusbar__bg"
        role="status"
        aria-live="polite"
        aria-label={t("statusbar.bg.aria")}
        data-kind="discord"
        title={[...turns.map((x) => `${x.label} · ${nameOf(x.root)}`), `— ${t("statusbar.bg.hint")}`].join("\n")}
      >
        {running.length > 0 && <span className="orv-statusbar__spinner" aria-hidden="true" />}
        {running.length > 1 ? t("statusbar.bg.multi", { count: running.length }) : label}
      </span>
    );
  },
};

/** A workspace tab's mark while gateway turns run in that workspace: a spinner and their count. */
export function GatewayTabMark({ root }: WorkspaceTabMarkProps) {
  const running = useGatewayTurns().filter((x) => x.root === root && x.phase === "running").length;
  if (running === 0) return null;
  return (
    <span
      className="orv-statusbar__spinner"
      data-kind="discord"
      role="img"
      aria-label={`${TURN_LABEL} · ${running}`}
      title={`${TURN_LABEL} · ${running}`}
    />
  );
}
