// The workspace API's calls that only the desktop serves, with the text they answer elsewhere.
import { desktopOnly } from "@/lib/client";

export const revealDesktopOnly = desktopOnly("Reveal is only available in the desktop app");
export const openExternalDesktopOnly = desktopOnly("Open external is only available in the desktop app");
