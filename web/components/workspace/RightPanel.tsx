"use client";
// The right panel (`orv-rightpanel`): the document tools of the focused document; it keeps its
// place hidden while closed so that opening it never shifts the main area's state.
import type { PrintableDocument } from "@/lib/workspace/print";
import type { RightSide } from "@/lib/workspace/store";

import { DocumentTools } from "./tabs/DocumentTools";

export interface RightPanelSlotProps {
  panel: RightSide | null;
  width: number;
  /** The focused document as the print flow sees it, for the document tools' print. */
  printable: PrintableDocument | null;
}

export function RightPanelSlot({ panel, width, printable }: RightPanelSlotProps) {
  const shown = panel === "document";
  const cls = ["orv-rightpanel", panel === "document" && "orv-rightpanel--document", !shown && "orv-rightpanel--hidden"].filter(Boolean).join(" ");
  return (
    <aside className={cls} style={{ width }} aria-hidden={!shown}>
      {panel === "document" ? <DocumentTools printable={printable} /> : null}
    </aside>
  );
}
