// Mind maps as a reference source: every topic's links (to documents, or to linked items such as
// reminders and contacts) and its address, each a pointer owned by the map. The maps of each root
// are read when the projection is gathered, once per modification time.
import { getWorkspaceApi, registerReferenceSource, type ListedFile, type ReferenceSource } from "@/lib/workspace";

import { unpackXmind } from "./codec";
import type { MindmapDocument } from "./model";

export type MindmapReader = (root: string, relPath: string) => Promise<MindmapDocument>;

export const readMindmapFile: MindmapReader = async (root, relPath) => (await unpackXmind((await getWorkspaceApi(root).readFileData(relPath)).base64)).doc;

/** What the source keeps on each root's snapshot: the root's maps, read. */
export type RootMindmaps = ReadonlyArray<{ relPath: string; doc: MindmapDocument }>;

/** The mind maps' source, reading each map with `read`. */
export function mindmapReferenceSource(read: MindmapReader = readMindmapFile): ReferenceSource {
  const readMaps = new Map<string, { modifiedMs: number; doc: MindmapDocument }>();
  return {
    id: "mindmaps",
    order: 40,
    async readRoot(root: string, files: readonly ListedFile[], cancelled: () => boolean): Promise<RootMindmaps> {
      const maps = files.filter((f) => f.relPath.toLowerCase().endsWith(".xmind"));
      if (maps.some((f) => !f.downloaded)) throw new Error("mindmap reference snapshot is not materialized");
      const out: Array<RootMindmaps[number]> = [];
      for (const f of maps) {
        if (cancelled()) break;
        const key = `${root}\u0000${f.relPath}`;
        const known = readMaps.get(key);
        const doc = known && known.modifiedMs === f.modifiedMs ? known.doc : await read(root, f.relPath);
        readMaps.set(key, { modifiedMs: f.modifiedMs, doc });
        out.push({ relPath: f.relPath, doc });
      }
      return out;
    },
    // Every topic's refs, then its address, then its children.
    collect(_records, c) {
      for (const r of c.roots) {
        for (const m of (r.mindmaps as RootMindmaps | undefined) ?? []) {
          const source = c.documentSource(r.root, m.relPath, "mindmap", lastSegment(m.relPath));
          for (const sheet of m.doc.sheets) {
            const visit = (topic: (typeof sheet)["root"]) => {
              const at = `sheet:${sheet.id}/topic:${topic.id}`;
              (topic.refs ?? []).forEach((ref, i) => {
                const location = `${at}/ref:${i}`;
                if ("relPath" in ref) c.point(source, c.document(ref.root, ref.relPath), "mindmap-topic-ref", location, "follow", { topicId: topic.id });
                else c.point(source, c.item(ref.kind, ref.id, ref.title), "mindmap-topic-ref", location, "review", { topicId: topic.id });
              });
              c.address(source, topic.href, `${at}/href`);
              topic.children.forEach(visit);
            };
            visit(sheet.root);
          }
        }
      }
    },
  };
}

/** The text after the last "/", or the whole path when that is empty. */
function lastSegment(path: string): string {
  const tail = path.slice(path.lastIndexOf("/") + 1);
  return tail === "" ? path : tail;
}

/** Registers the mind maps' reference source; answers the function that takes it out again. */
export function contributeMindmapReferences(): () => void {
  return registerReferenceSource(mindmapReferenceSource());
}
