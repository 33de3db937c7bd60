// A note's attachments: the folder beside the note that pasted and dropped files are saved in,
// and where the bytes of an image or file block's URL are looked for in the workspace.
import { normalizeRoot } from "@/lib/paths";

export const DEFAULT_ATTACHMENT_FOLDER = "_files";

function decodeSegments(path: string): string | null {
  try {
    return path
      .split("/")
      .map((s) => decodeURIComponent(s))
      .join("/");
  } catch {
    return null;
  }
}

function folderOf(relPath: string): string {
  const i = relPath.lastIndexOf("/");
  return i < 0 ? "" : relPath.slice(0, i);
}

function withForms(paths: string[]): string[] {
  const out: string[] = [];
  for (const p of paths) {
    for (const form of [p.normalize("NFC"), p.normalize("NFD")]) if (form !== "" && !out.includes(form)) out.push(form);
  }
  return out;
}

/**
 * The workspace paths tried, in order, for a block URL of the note at `noteRelPath`. A URL with a
 * scheme or starting with "//" gives none, except a file: URL inside `root`, which gives its
 * workspace path (the desktop web view must not load file: addresses itself).
 */
export function fileSrcCandidates(noteRelPath: string, url: string, root = ""): string[] {
  const bare = url.split(/[?#]/)[0];
  const file = /^file:\/\/(?:localhost)?(\/.*)$/i.exec(bare);
  if (file) {
    const abs = decodeSegments(file[1]);
    const base = normalizeRoot(root);
    if (!abs || base === "" || !abs.normalize("NFC").startsWith(`${base}/`)) return [];
    return withForms([abs.normalize("NFC").slice(base.length + 1)]);
  }
  if (/^[a-z][a-z0-9+.-]*:/i.test(bare) || bare.startsWith("//")) return [];
  const decoded = decodeSegments(bare);
  if (decoded == null || decoded === "") return [];
  if (decoded.startsWith("/")) return withForms([decoded.replace(/^\/+/, "")]);
  const rel = decoded.replace(/^(?:\.\/)+/, "");
  const folder = folderOf(noteRelPath);
  return withForms([folder ? `${folder}/${rel}` : rel, rel]);
}
