// Mind-map files in a real page: a map of a given number of topics made, packed, and read back,
// each step timed.
import { type MindmapDocument, packXmind, type Topic, unpackXmind } from "@/lib/mindmap";

/** A map of `topics` topics: a root with branches of ten children each, every tenth topic with a memo and labels. */
export function bigMap(topics: number): MindmapDocument {
  let made = 1;
  const root: Topic = { id: "root", title: "Central Topic", children: [] };
  let parent = root;
  const queue: Topic[] = [];
  while (made < topics) {
    const t: Topic = { id: `t${made}`, title: `Topic ${made}`, children: [], createdAt: "2025-01-01T00:00:00.000Z" };
    if (made % 10 === 0) Object.assign(t, { note: `Memo of topic ${made}`, labels: ["owner", "q3"], markers: ["priority-2"] });
    parent.children.push(t);
    queue.push(t);
    made++;
    if (parent.children.length >= 10) parent = queue.shift()!;
  }
  return { sheets: [{ id: "s1", title: "Sheet 1", structure: "logic-right", root, relationships: [], extra: {} }], activeSheetId: "s1" };
}

/** Packs a map of `topics` topics and unpacks it again; answers the times (ms) and the file's size. */
export async function roundTrip(topics: number): Promise<{ packMs: number; unpackMs: number; bytes: number }> {
  const doc = bigMap(topics);
  let t = performance.now();
  const base64 = await packXmind(doc);
  const packMs = performance.now() - t;
  t = performance.now();
  const back = await unpackXmind(base64);
  const unpackMs = performance.now() - t;
  if (back.doc.sheets[0].root.children.length !== doc.sheets[0].root.children.length) throw new Error("round trip lost topics");
  return { packMs, unpackMs, bytes: Math.floor((base64.length * 3) / 4) };
}
