"use client";
// The right panel (`orv-rightpanel`): the document tools of the focused document, or a feature's
// panel placed there for its side (`registerSideBar` with place "panel"); it keeps its
// place hidden while closed so that opening it never shifts the main area's state.
import { sideBars, useRegistry } from "@/lib/workspace/frame";
import type { PrintableDocument } from "@/lib/workspace/print";
import type { RightSide } from "@/lib/workspace/store";

import { DocumentTools } from "./tabs/DocumentTools";

export interface RightPanelSlotProps {
  panel: RightSide | null;
  width: number;
  /** The focused document as the print flow sees it, for the document tools' print. */
  printable: PrintableDocument | null;
  /** The open workspace's main root and name, and the desktop flag, for the features' panels. */
  root?: string;
  workspaceName?: string;
  isDesktop?: boolean;
}

export function RightPanelSlot({ panel, width, printable, root = "", workspaceName = "", isDesktop = false }: RightPanelSlotProps) {
  const bars = useRegistry(sideBars).filter((b) => b.place === "panel" && panel !== null && b.side === panel);
  const shown = panel === "document" || bars.length > 0;
  const cls = ["orv-rightpanel", panel === "document" && "orv-rightpanel--document", !shown && "orv-rightpanel--hidden"].filter(Boolean).join(" ");
  return (
    <aside className={cls} style={{ width }} aria-hidden={!shown}>
      {panel === "document" ? <DocumentTools printable={printable} /> : null}
      {bars.map(({ id, component: Bar }) => (
        <Bar key={id} root={root} workspaceName={workspaceName} isDesktop={isDesktop} open />
      ))}
    </aside>
  );
}
