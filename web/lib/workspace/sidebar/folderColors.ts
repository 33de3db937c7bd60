// The tree's folder colours: one colour map keyed by the folder's normalised root, "::" and the
// folder's key. A colour follows its folder: renamed or moved, the folder's own key and every key
// below it move along; deleted, they are dropped. Renames and deletes reach it through the
// reference fan-out; moves to another folder of the workspace, which the fan-out sees only as
// deletions, through `moveFolderColors`.
import { normalizeRoot } from "@/lib/paths";

import { readColorMap, removeColorPrefix, renameColor, setColor } from "../store/colors";
import { registerReferenceStore } from "../tabs/references";

export const FOLDER_COLORS_KEY = "orvane:folder-colors";

/** The colour-map key of the folder (or note with sub-pages) `key` of `root`. */
export function folderColorKey(root: string, key: string): string {
  return `${normalizeRoot(root)}::${key}`;
}

const trimFolder = (key: string) => key.replace(/\/+$/, "");

/** Moves the colours of the folder `from` of `fromRoot` and of everything under it to `to` of `toRoot`. */
export function moveFolderColors(fromRoot: string, from: string, toRoot: string, to: string): void {
  const source = folderColorKey(fromRoot, trimFolder(from));
  const dest = folderColorKey(toRoot, trimFolder(to));
  if (source === dest || trimFolder(from) === "") return;
  for (const key of Object.keys(readColorMap(FOLDER_COLORS_KEY))) {
    if (key === source || key.startsWith(`${source}/`)) renameColor(FOLDER_COLORS_KEY, key, dest + key.slice(source.length));
  }
}

/** Drops the colours of the folder `folder` of `root` and of everything under it. */
export function dropFolderColors(root: string, folder: string): void {
  const key = folderColorKey(root, trimFolder(folder));
  if (trimFolder(folder) === "") return;
  if (key in readColorMap(FOLDER_COLORS_KEY)) setColor(FOLDER_COLORS_KEY, key, null);
  removeColorPrefix(FOLDER_COLORS_KEY, `${key}/`);
}

registerReferenceStore("folder-colors", (change) => {
  if (change.type === "renameFolder") moveFolderColors(change.root, change.from, change.root, change.to);
  else if (change.type === "deleteFolder") dropFolderColors(change.root, change.folder);
});
