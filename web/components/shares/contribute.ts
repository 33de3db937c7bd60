// What the shares contribute to the frame: the activity bar's "shares" button with the share
// manager, the share dialog, the page menu's share item, the tree's web mark and its folder
// entry, the refresh of published pages after saves, and `.orvane/shares.json` in the workspace's
// synchronisation.
import { createElement } from "react";

import { SHARES_SYNCED_FILE, openShareDialog, setShareManagerOpen, shareManagerOpen, startShareRefresh, useShareManagerOpen } from "@/lib/shares";
import { registerActivityEntry, registerBodyPanel, registerPageMenuItem, registerSyncedFile, registerTreeItem } from "@/lib/workspace";

import { ShareDialogHost, ShareManagerHost } from "./ShareHosts";
import { ShareMenuItem } from "./ShareMenuItem";
import { TreeShareMark } from "./TreeShareMark";

import "./shares.css";

function Icon() {
  return createElement("g", null, createElement("circle", { cx: 10, cy: 10, r: 6.5 }), createElement("path", { d: "M3.5 10h13M10 3.5c2 2 2 11 0 13M10 3.5c-2 2-2 11 0 13" }));
}

export function contributeShares(): () => void {
  const offs = [
    registerSyncedFile(SHARES_SYNCED_FILE),
    registerActivityEntry({
      id: "shares",
      group: "bottom",
      order: 1,
      labelKey: "workspace.rail.shares",
      Icon,
      useActive: useShareManagerOpen,
      run: () => setShareManagerOpen(!shareManagerOpen()),
    }),
    registerBodyPanel({ id: "share-dialog", order: 91, component: ShareDialogHost }),
    registerBodyPanel({ id: "share-manager", order: 92, component: ShareManagerHost }),
    registerPageMenuItem({ id: "share", order: 10, Item: ShareMenuItem }),
    registerTreeItem({
      id: "shares",
      order: 10,
      Mark: TreeShareMark,
      menu: (ctx, t) =>
        ctx.kind === "folder"
          ? [{ label: t("sidebar.shareFolderToWeb"), onSelect: () => openShareDialog({ mainRoot: ctx.mainRoot, root: ctx.root, relPath: ctx.relPath, kind: "folder", name: ctx.name }) }]
          : [],
    }),
    startShareRefresh(),
  ];
  return () => offs.forEach((off) => off());
}
