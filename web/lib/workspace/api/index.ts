// The workspace API of a root, over whichever back end serves it: the desktop back end inside
// the desktop shell, else the local bridge when one is connected (except for the browser's own
// root), else the browser's storage. Each call site gets a fresh object; it holds no state.
import { rootBackend } from "@/lib/client";
import { browserWorkspaceApi } from "./browser";
import { bridgeWorkspaceApi } from "./bridge";
import { desktopWorkspaceApi } from "./desktop";
import type { WorkspaceApi } from "./types";

export function getWorkspaceApi(root: string): WorkspaceApi {
  switch (rootBackend(root)) {
    case "desktop":
      return desktopWorkspaceApi(root);
    case "bridge":
      return bridgeWorkspaceApi(root);
    default:
      return browserWorkspaceApi(root);
  }
}

export type { FileData, FileEntry, FileRange, LinkIndexEntry, NoteDigestEntry, NoteEntry, ScanEntry, TextSearchHit, WorkspaceApi } from "./types";
export { base64Size, base64ToBytes, base64ToText, bytesToBase64, textToBase64 } from "./base64";
export { fileEntry, isListedFile, type RawFileEntry } from "./entries";
export { browserWorkspaceApi, desktopWorkspaceApi, bridgeWorkspaceApi };
