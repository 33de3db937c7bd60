// What the island contributes: in the desktop's main window, the island is shown as the window
// starts, and the window's live data is published to it.
import { islandShow, isDesktop } from "@/lib/client";
import { decideRole } from "@/lib/window";
import { registerFrameService } from "@/lib/workspace";

import { StatusPublisher } from "./StatusPublisher";

let contributed = false;

export function contributeIsland(): void {
  if (contributed) return;
  contributed = true;
  registerFrameService({ id: "island.status", component: StatusPublisher });
  if (typeof window !== "undefined" && isDesktop() && decideRole(window).kind === "workspace") void islandShow();
}
