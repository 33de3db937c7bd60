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

/**
 * A file read a part at a time, where the storage can (the PDF viewer then reads only the parts
 * it shows instead of the whole file): `read` answers bytes [begin, end) and the file's size,
 * possibly fewer bytes than asked; `whole` reads the whole contents (for the download of a file
 * the viewer can't show).
 */
export interface FileParts {
  read(begin: number, end: number): Promise<{ bytes: Uint8Array; size: number }>;
  whole(): Promise<ViewerData>;
}
