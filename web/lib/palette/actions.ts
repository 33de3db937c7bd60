// The actions that open the palettes: Cmd/Ctrl + K the command palette, Cmd/Ctrl + O quick open
// (also a command of the palette). Each applies only while its palette is not open, so the key
// that closes an open palette is the palette's own.
import type { FrameAction } from "@/lib/workspace";

import { openPalette, paletteState } from "./store";

export function paletteActions(): FrameAction[] {
  return [
    { id: "palette.open", shortcut: "palette", enabled: () => paletteState().open !== "command", run: () => openPalette("command") },
    {
      id: "palette.quickOpen",
      shortcut: "quickOpen",
      labelKey: "workspace.cmd.quickOpen",
      paletteOrder: 20,
      enabled: () => paletteState().open !== "quickOpen",
      run: () => openPalette("quickOpen"),
    },
  ];
}
