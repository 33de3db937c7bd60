// What the sticky note contributes: the rail's button and its composer in the main window, the
// sticky note's view in its own window, and the note's own items to the assistant's tools.
import { createElement } from "react";

import { provideStickyNote } from "@/lib/ai";
import { decodeSticky, stickyNoteHost } from "@/lib/sticky";
import { registerPipView } from "@/lib/window";
import { registerActivityEntry, registerFrameService } from "@/lib/workspace";

import { composer, useComposer } from "./composer";
import { StickyComposerHost } from "./StickyComposer";
import { StickyNoteView } from "./StickyNoteView";

function Icon() {
  return createElement("path", { d: "M4 4h12v8l-4 4H4zM12 16v-4h4", strokeLinejoin: "round", fill: "none" });
}

let contributed = false;

export function contributeSticky(): void {
  if (contributed) return;
  contributed = true;
  registerActivityEntry({
    id: "sticky-note",
    group: "bottom",
    order: 20,
    labelKey: "workspace.rail.stickyNote",
    Icon,
    useActive: () => useComposer() !== null,
    run: (anchor) => composer.toggle(anchor),
  });
  registerFrameService({ id: "sticky.composer", component: StickyComposerHost });
  registerPipView({ id: "sticky-note", accepts: (t) => decodeSticky(t.relPath) !== null, bare: true, component: StickyNoteView });
  provideStickyNote(stickyNoteHost);
}
