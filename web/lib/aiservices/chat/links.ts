// Where a link in a model's answer leads: web and mail addresses to the link opener, anything
// else read as a workspace path ("file://" removed, percent escapes decoded, a trailing ":<line>"
// removed) and opened only when it lies inside one of the workspace's mounted folders: an
// absolute path elsewhere, a path with "..", or another scheme opens nothing.
import { normalizeRoot } from "@/lib/paths";

export type ChatLinkTarget = { kind: "url"; url: string } | { kind: "path"; root: string; relPath: string } | null;

function decoded(text: string): string {
  try {
    return decodeURIComponent(text);
  } catch {
    return text;
  }
}

/** The target of `href` among `folders` (the first is the main folder). */
export function chatLinkTarget(href: string, folders: ReadonlyArray<{ root: string }>): ChatLinkTarget {
  const raw = href.trim();
  if (/^(?:https?|mailto):/i.test(raw)) return { kind: "url", url: raw };
  let path = raw.replace(/^file:\/\//i, "");
  if (/^[a-z][a-z0-9+.-]*:/i.test(path)) return null;
  path = decoded(path).replace(/:\d+(?::\d+)?$/, "").replace(/[?#].*$/, "");
  if (path === "" || path.includes("\\") || path.includes("\u0000")) return null;
  const segments = path.split("/");
  if (segments.some((s) => s === "..")) return null;
  if (path.startsWith("/")) {
    const abs = normalizeRoot(path);
    const folder = folders.find((f) => abs.startsWith(`${normalizeRoot(f.root)}/`));
    if (!folder) return null;
    return { kind: "path", root: folder.root, relPath: abs.slice(normalizeRoot(folder.root).length + 1) };
  }
  const main = folders[0];
  if (!main) return null;
  const relPath = segments.filter((s) => s !== "" && s !== ".").join("/");
  return relPath === "" ? null : { kind: "path", root: main.root, relPath };
}

/** A file's size as the composer's chips show it: "<x.x>MB" from 1,048,576 bytes, else "<n>KB" (at least 1). */
export function sizeLabel(bytes: number): string {
  if (bytes >= 1_048_576) return `${(bytes / 1_048_576).toFixed(1)}MB`;
  return `${Math.max(1, Math.round(bytes / 1024))}KB`;
}
