// A branch split off to a file of its own: packed without other entries, written beside the
// mind map it came from under its title (cleaned, numbered past the listed files), and opened.
import type { QueryClient } from "@tanstack/react-query";

import { openDocument } from "@/lib/workspace";

import { packXmind } from "./codec";
import type { MindmapDocument, TopicRef } from "./model";
import { createMindmapFile } from "./writes";

const folderOf = (relPath: string) => (relPath.includes("/") ? relPath.slice(0, relPath.lastIndexOf("/")) : "");

/** Writes and opens the new file; its path, or null when anything failed. */
export async function writeSplitFile(
  queryClient: QueryClient,
  root: string,
  mapRelPath: string,
  doc: MindmapDocument,
  title: string,
): Promise<string | null> {
  try {
    const base64 = await packXmind(doc);
    const relPath = await createMindmapFile(queryClient, root, { base64, stem: title, destDir: folderOf(mapRelPath) });
    openDocument({ root, relPath });
    return relPath;
  } catch {
    return null;
  }
}

/** A picked note or file as a topic's ref (a ".xmind" file as a mind map). */
export function pickedRef(doc: { kind: "note" | "file"; root: string; relPath: string; name: string }): TopicRef {
  const kind = doc.kind === "file" && /\.xmind$/i.test(doc.relPath) ? "mindmap" : doc.kind;
  return { kind, root: doc.root, relPath: doc.relPath, name: doc.name };
}
