// What a share dialog publishes, read for its kind: a note's body (and whether it is secret),
// an HTML file's text, a PDF's or file's bytes, or a folder's bundle files.
import { useQuery } from "@tanstack/react-query";

import { folderBundleFiles, type BundleFile, type ShareKind } from "@/lib/shares";
import { getWorkspaceApi } from "@/lib/workspace";
import { isSecretMeta } from "@/lib/secret";
import { decodeBase64Text } from "@/lib/workspace";

export interface ShareSource {
  /** The text to publish (note body or HTML); "" for the others. */
  text: string;
  title: string;
  secret: boolean;
  file?: { name: string; mime: string; size: number; base64: string };
  files?: BundleFile[];
}

const stem = (name: string) => name.replace(/\.[^./]+$/, "");

async function readSource(root: string, relPath: string, kind: ShareKind): Promise<ShareSource> {
  const api = getWorkspaceApi(root);
  const name = relPath.split("/").pop() ?? relPath;
  if (kind === "markdown") {
    const doc = await api.readNote(relPath);
    const secret = isSecretMeta(doc.meta);
    // a secret note's body never reaches the dialog
    return { text: secret ? "" : doc.markdownBody, title: doc.meta.title || doc.name, secret };
  }
  if (kind === "folder") return { text: "", title: name, secret: false, files: await folderBundleFiles(api, relPath) };
  const data = await api.readFileData(relPath);
  if (kind === "html") return { text: decodeBase64Text(data.base64), title: stem(name), secret: false };
  return { text: "", title: stem(name), secret: false, file: { name: data.name || name, mime: data.mime, size: data.size, base64: data.base64 } };
}

export function useShareSource(root: string, relPath: string, kind: ShareKind) {
  return useQuery({ queryKey: ["share-source", root, relPath, kind], queryFn: () => readSource(root, relPath, kind), retry: false, staleTime: 0, gcTime: 0 });
}
