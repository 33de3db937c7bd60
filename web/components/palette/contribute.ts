// What the palettes contribute to the frame: the body panel that holds the command palette and
// quick open (both float over the window) and, while it is mounted, the actions that open them.
import { registerBodyPanel } from "@/lib/workspace";

import { PaletteHost } from "./PaletteHost";

export function contributePalettes(): () => void {
  return registerBodyPanel({ id: "palettes", order: 90, component: PaletteHost });
}
