import { registerStatusItem } from "@/lib/workspace";

import { systemStatsItem } from "./SystemStatsItem";

export { SystemStatsChip, systemStatsItem } from "./SystemStatsItem";

/** What the system figures contribute to the frame: the status bar's memory and GPU chip. */
export function contributeSystemStats(): () => void {
  return registerStatusItem(systemStatsItem);
}
