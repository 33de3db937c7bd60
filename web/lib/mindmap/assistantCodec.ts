// The mind-map codec as the assistant's mind-map tools use it: a file's document with its other
// entries kept for the write back, and a new document whose central topic has no children yet.
import type { MindDocument, MindmapCodec } from "@/lib/ai";

import { packXmind, seedDocument, unpackXmind, type ZipExtra } from "./codec";
import { newId, type MindmapDocument } from "./model";

export const assistantMindmapCodec: MindmapCodec = {
  read: async (base64) => {
    const { doc, extras } = await unpackXmind(base64);
    return { doc, extras };
  },
  write: (doc: MindDocument, extras) => packXmind(doc as unknown as MindmapDocument, Array.isArray(extras) ? (extras as ZipExtra[]) : []),
  create: (centralTitle) => {
    const doc = seedDocument(centralTitle);
    for (const sheet of doc.sheets) sheet.root.children = [];
    return doc;
  },
  newId,
};
