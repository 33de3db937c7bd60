// The tabs as displayed: each stored tab with its name, kind and flags.
import { normalizeRoot } from "@/lib/paths";

import type { FileEntry, NoteEntry } from "../api/types";
import { documentKindOf } from "./docKinds";
import { baseName, docKindOf, stemOf, webAddress, type DocKind, type DocRef } from "./docRef";
import type { OpenTab } from "./openDocs";

export interface DisplayedTab extends DocRef {
  name: string;
  isFile: boolean;
  kind: DocKind;
  /** A document of a registered kind (see docKinds.ts). */
  isKindDoc?: boolean;
  isWeb?: boolean;
}

export interface TabListings {
  /** The folder whose listings are given (that of the focused document). */
  root: string;
  notes?: readonly NoteEntry[];
  files?: readonly FileEntry[];
}

export function displayTab(tab: OpenTab, listings: TabListings | null): DisplayedTab {
  const kind = docKindOf(tab.relPath);
  const base = { root: tab.root, relPath: tab.relPath, kind };
  const registered = documentKindOf(tab.relPath);
  if (registered) return { ...base, name: registered.tabName(tab.relPath), isFile: false, isKindDoc: true };
  if (kind === "web") return { ...base, name: tab.name || webAddress(tab.relPath), isFile: false, isWeb: true };
  const inListing = listings != null && normalizeRoot(listings.root) === normalizeRoot(tab.root);
  if (kind === "markdown") {
    const listed = inListing ? listings.notes?.find((n) => n.relPath === tab.relPath)?.name : undefined;
    return { ...base, name: listed || tab.name || stemOf(tab.relPath), isFile: false };
  }
  const listed = inListing ? listings.files?.find((f) => f.relPath === tab.relPath)?.name : undefined;
  return { ...base, name: listed || tab.name || baseName(tab.relPath), isFile: true };
}
