// Links from a note to a workspace file, and which block URLs are used as they stand.
import { normalizeRelPath } from "@/lib/paths";

function folderSegments(relPath: string): string[] {
  const parts = relPath.split("/").filter((s) => s !== "");
  parts.pop();
  return parts;
}

const same = (a: string, b: string) => a.normalize("NFC").toLowerCase() === b.normalize("NFC").toLowerCase();

/** The link from the note at `noteRelPath` to the file at `fileRelPath`, percent-encoded per segment. */
export function noteFileLink(noteRelPath: string, fileRelPath: string): string {
  const folder = folderSegments(normalizeRelPath(noteRelPath));
  const file = normalizeRelPath(fileRelPath)
    .split("/")
    .filter((s) => s !== "");
  const inside = folder.length < file.length && folder.every((seg, i) => same(seg, file[i]));
  return (inside ? file.slice(folder.length) : file).map(encodeURIComponent).join("/");
}

/** The Markdown an item dropped from the file tree becomes. */
export function droppedFileMarkdown(noteRelPath: string, item: { relPath: string; name?: string; kind?: string }): string {
  const name = item.name || item.relPath.slice(item.relPath.lastIndexOf("/") + 1);
  return `${item.kind === "image" ? "!" : ""}[${name}](${noteFileLink(noteRelPath, item.relPath)})`;
}

/** Block URLs used unchanged: blob:, data:, http:, https: and file: (any case). */
export function isDirectBlockUrl(url: string): boolean {
  return /^(?:blob|data|https?|file):/i.test(url);
}
