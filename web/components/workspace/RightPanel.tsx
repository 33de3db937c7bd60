"use client";
// The right panel (`orv-chatbar`): the document tools of the focused document, or the chat; it
// keeps its place hidden while closed so that opening it never shifts the main area's state.
import type { RightSide } from "@/lib/workspace/store";

import { DocumentTools } from "./tabs/DocumentTools";

export function RightPanelSlot({ panel, width }: { panel: RightSide | null; width: number }) {
  const shown = panel === "document" || panel === "chat";
  const cls = ["orv-chatbar", panel === "document" && "orv-chatbar--document", !shown && "orv-chatbar--hidden"].filter(Boolean).join(" ");
  return (
    <aside className={cls} style={{ width }} aria-hidden={!shown}>
      {panel === "document" ? <DocumentTools /> : null}
    </aside>
  );
}
