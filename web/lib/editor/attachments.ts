// Where a pasted file is saved beside its note.
import { normalizeRelPath } from "@/lib/paths";
import { cleanTitle, DEFAULT_ATTACHMENT_FOLDER, fileKindOf, numberedStem } from "@/lib/workspace";

export { DEFAULT_ATTACHMENT_FOLDER };

function splitName(name: string): { stem: string; ext: string } {
  const dot = name.lastIndexOf(".");
  if (dot <= 0) return { stem: name, ext: "" };
  return { stem: name.slice(0, dot), ext: name.slice(dot + 1).toLowerCase() };
}

/**
 * The path of a pasted file: "<note's folder>/<folder>/<clean stem>.<ext lower-cased>", with " 2",
 * " 3", … after the stem while the path is in `taken` (compared in NFC).
 */
export function attachmentPath(noteRelPath: string, fileName: string, taken: Iterable<string>, folder = DEFAULT_ATTACHMENT_FOLDER): string {
  const used = new Set([...taken].map(normalizeRelPath));
  const slash = noteRelPath.lastIndexOf("/");
  const noteDir = slash >= 0 ? noteRelPath.slice(0, slash) : "";
  const dir = [noteDir, folder.replace(/^\/+|\/+$/g, "")].filter((s) => s !== "").join("/");
  const { stem, ext } = splitName(fileName || "file");
  const clean = cleanTitle(stem);
  for (let n = 1; ; n++) {
    const file = `${numberedStem(clean, n)}${ext ? `.${ext}` : ""}`;
    const path = dir ? `${dir}/${file}` : file;
    if (!used.has(normalizeRelPath(path))) return path;
  }
}

/** The kind a saved paste is linked as. */
export function pastedKind(path: string): "image" | "file" {
  return fileKindOf(path) === "image" ? "image" : "file";
}
