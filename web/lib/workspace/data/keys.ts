// Query keys of workspace data. A shorter key addresses every longer key that begins with it, so
// ["notes", "list"] reaches the note lists of every root.

export const workspaceKeys = {
  notes: ["notes"] as const,
  noteLists: ["notes", "list"] as const,
  noteList: (root: string) => ["notes", "list", root] as const,
  note: (root: string, relPath: string) => ["notes", "detail", root, relPath] as const,
  linkIndex: (root: string) => ["notes", "index", root] as const,
  files: ["files"] as const,
  fileLists: ["files", "list"] as const,
  fileList: (root: string) => ["files", "list", root] as const,
  fileData: (root: string, relPath: string) => ["files", "data", root, relPath] as const,
  folderLists: ["files", "folders"] as const,
  folderList: (root: string) => ["files", "folders", root] as const,
  workspaceKind: (root: string) => ["files", "kind", root] as const,
  previewUrl: (root: string, relPath: string) => ["files", "preview-url", root, relPath] as const,
};

/** How long each kind of entry stays fresh (ms); listings go stale at once, documents never. */
export const STALE_MS = {
  noteList: 0,
  note: Infinity,
  linkIndex: 60_000,
  fileList: 0,
  fileData: Infinity,
  folderList: 0,
  workspaceKind: 300_000,
  previewUrl: Infinity,
} as const;
