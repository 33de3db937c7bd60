// What a file viewer is given: the file (from the listing, or told from its path when it is not
// listed) and its contents as read through the workspace's storage.
import type { FileKind } from "@/lib/workspace";

export interface ViewerEntry {
  relPath: string;
  /** The last path segment. */
  name: string;
  kind: FileKind;
  ext?: string;
  mime?: string;
  modifiedMs?: number;
  size?: number;
  downloaded?: boolean;
}

export interface ViewerData {
  /** The whole content, standard Base64 with padding. */
  base64: string;
  mime: string;
}
