/**
 * Workspace roots are compared in normalised form: NFC, without trailing "/" or "\".
 * Linux file systems are case-sensitive, so case is kept.
 */
export function normalizeRoot(root: string): string {
  return root.normalize("NFC").replace(/[\\/]+$/, "");
}

/** The normalised relative path of a document: NFC, '/' separators, no leading '/'. Case is kept. */
export function normalizeRelPath(relPath: string): string {
  return relPath.normalize("NFC").replace(/\\/g, "/").replace(/^\/+/, "");
}

/** The key by which per-document stores compare documents. */
export function referenceKey(root: string, relPath: string): string {
  return `${normalizeRoot(root)}\u0000${normalizeRelPath(relPath)}`;
}

/** The last segment of a path, lower-cased. */
function lowerBaseName(name: string): string {
  const slash = Math.max(name.lastIndexOf("/"), name.lastIndexOf("\\"));
  return name.slice(slash + 1).toLowerCase();
}

/** The lower-case text after the name's last "." ("" when the name has none). */
export function extensionOf(name: string): string {
  const base = lowerBaseName(name);
  const dot = base.lastIndexOf(".");
  return dot < 0 ? "" : base.slice(dot + 1);
}
