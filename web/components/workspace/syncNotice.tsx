"use client";
// The status bar's notice of `.orvane` files this device keeps failing to write: shown after the
// third failed push in a row of any of them, gone once their pushes succeed.
import { useI18n } from "@/lib/i18n";
import { registerStatusItem, type StatusItem } from "@/lib/workspace/frame";
import { type FailingPush, useFailingPushes } from "@/lib/workspace/sync";

function SyncFailedChip({ data }: { data: readonly FailingPush[] }) {
  const { t } = useI18n();
  const files = data.map((f) => f.relPath).join(", ");
  return (
    <span className="orv-statusbar__chip orv-statusbar__syncFailed" role="status" title={t("workspace.orvaneSync.failed.title", { files })}>
      <span aria-hidden="true">⚠</span> {t("workspace.orvaneSync.failed")}
    </span>
  );
}

export const syncFailedItem: StatusItem<readonly FailingPush[]> = {
  id: "workspace.orvane-sync",
  side: "start",
  order: 5,
  useData: () => {
    const failing = useFailingPushes();
    return failing.length > 0 ? failing : null;
  },
  keepsBar: () => true,
  Chip: SyncFailedChip,
};

/** What the synchronisation of `.orvane` files contributes to the frame: its notice. */
export function contributeWorkspaceSync(): () => void {
  return registerStatusItem(syncFailedItem);
}
