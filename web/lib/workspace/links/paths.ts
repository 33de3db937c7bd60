// Paths as links name them: the comparison key, per-segment percent-decoding and encoding, the
// joining of a link to its note's folder, and the check that keeps names written in notes inside
// the workspace.
import { normalizeRelPath } from "@/lib/paths";

/** How moved paths are compared: NFC, backslashes as "/", no leading "/", lower case. */
export function pathKey(path: string): string {
  return normalizeRelPath(path).toLowerCase();
}

/** Each "/"-separated segment percent-decoded; a segment that does not decode stays as written. */
export function decodeSegments(path: string): string {
  if (!path.includes("%")) return path;
  return path
    .split("/")
    .map((segment) => {
      try {
        return decodeURIComponent(segment);
      } catch {
        return segment;
      }
    })
    .join("/");
}

/** Each segment percent-encoded; parentheses too, so that the address never ends a Markdown link early. */
export function encodeSegments(path: string): string {
  return path
    .split("/")
    .map((s) => encodeURIComponent(s).replace(/\(/g, "%28").replace(/\)/g, "%29"))
    .join("/");
}

/** The folder of a workspace path ("" at the root). */
export function folderOf(relPath: string): string {
  const i = relPath.lastIndexOf("/");
  return i < 0 ? "" : relPath.slice(0, i);
}

/**
 * `rel` joined to `folder`, with "." segments and empty segments dropped and ".." taking back the
 * segment before it; null when it climbs above the workspace root.
 */
export function joinInside(folder: string, rel: string): string | null {
  const out: string[] = [];
  for (const segment of (folder ? `${folder}/${rel}` : rel).split("/")) {
    if (segment === "" || segment === ".") continue;
    if (segment === "..") {
      if (out.length === 0) return null;
      out.pop();
      continue;
    }
    out.push(segment);
  }
  return out.join("/");
}

const segmentKey = (s: string) => s.normalize("NFC").toLowerCase();

/**
 * `path` relative to `folder` when it lies inside it (segments compared in NFC, case-insensitively),
 * else null. Every path lies inside the root ("").
 */
export function insideFolder(path: string, folder: string): string | null {
  if (folder === "") return path;
  const dir = folder.split("/");
  const segments = path.split("/");
  if (segments.length <= dir.length) return null;
  for (let i = 0; i < dir.length; i++) if (segmentKey(dir[i]) !== segmentKey(segments[i])) return null;
  return segments.slice(dir.length).join("/");
}

function fullyDecoded(path: string): string {
  let current = path;
  // a name encoded twice ("%252e") is still a climb for whoever decodes it twice
  for (let i = 0; i < 4 && current.includes("%"); i++) {
    const next = decodeSegments(current.replace(/%2f/gi, "/").replace(/%5c/gi, "\\"));
    if (next === current) break;
    current = next;
  }
  return current;
}

/**
 * Whether a name taken from a note may be read as a workspace path: not absolute (no leading "/"
 * or "\", no drive letter), no NUL, and no ".." segment, also once percent-decoded.
 */
export function isSafeWorkspacePath(path: string): boolean {
  if (path === "") return false;
  for (const form of [path, fullyDecoded(path)]) {
    if (form.includes("\u0000")) return false;
    if (/^[/\\]/.test(form) || /^[A-Za-z]:/.test(form)) return false;
    if (form.split(/[/\\]/).some((s) => s.trim() === "..")) return false;
  }
  return true;
}

/**
 * A relative path with its "." and ".." segments resolved, when it stays inside the workspace and
 * is then safe to read (see `isSafeWorkspacePath`); else null.
 */
export function resolvedInside(path: string): string | null {
  if (/^[/\\]/.test(path) || /^[A-Za-z]:/.test(path)) return null;
  const resolved = joinInside("", path.replace(/\\/g, "/"));
  return resolved != null && isSafeWorkspacePath(resolved) ? resolved : null;
}
