import { invoke, isBuilt, isDesktop } from "@/lib/client";

/**
 * Opens a picture-in-picture window (or the sticky note) for `rel` below `root`; returns at once.
 * Does nothing on a desktop whose shell has no such windows yet.
 */
export function openPip(root: string, rel: string): void {
  const sticky = rel.startsWith("sticky://");
  if (isDesktop()) {
    if (!isBuilt("open_pip_window")) return;
    invoke("open_pip_window", { target: JSON.stringify({ root, rel }) }).catch((e) => {
      console.error("[pip] open_pip_window failed", e);
    });
    return;
  }
  const url = `?pip=1&root=${encodeURIComponent(root)}&rel=${encodeURIComponent(rel)}`;
  const name = sticky ? "orvane-sticky-note" : "orvane-pip";
  const size = sticky ? "width=420,height=480" : "width=480,height=360";
  window.open(url, name, `popup=yes,${size},resizable=yes`);
}
