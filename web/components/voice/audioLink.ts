// A note's audio link handed to the minutes dialog: the link's path decoded segment by segment,
// read as a workspace path, else beside the note; the file read with its type.
import { type AudioLinkAction } from "@/lib/editor";
import { decodeLinkPath, openMinutes } from "@/lib/voice";
import { getWorkspaceApi, joinInside } from "@/lib/workspace";

export async function minutesFromAudioLink({ root, notePath, href }: AudioLinkAction): Promise<void> {
  const path = decodeLinkPath(href.replace(/^\.\//, "")).replace(/^\/+/, "");
  const api = getWorkspaceApi(root);
  const cut = notePath.lastIndexOf("/");
  const beside = cut > 0 ? joinInside(notePath.slice(0, cut), path) : null;
  const candidates = [path, ...(beside && beside !== path ? [beside] : [])];
  let lastError: unknown = null;
  for (const relPath of candidates) {
    try {
      const file = await api.readFileData(relPath);
      openMinutes({ root, audioRelPath: file.relPath || relPath, audioBase64: file.base64, mime: file.mime });
      return;
    } catch (e) {
      lastError = e;
    }
  }
  throw lastError;
}
