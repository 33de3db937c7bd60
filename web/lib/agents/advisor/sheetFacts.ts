// The facts of a mind-map sheet: the topics that say something (a progress state, a due date,
// references, comments, labels) in descending weight, then the structural checks — a done parent
// with open children, open children under nobody done, a done node after a sibling still in
// progress, an execution leaf with nothing to act on, repeated titles, a linked document that is
// gone, an isolated first-level branch — and the sheet's counts. The mind map's own reader hands
// the sheets in; its status and priority readers come with them.
import type { Fact, ResourceRef } from "./facts";

export type TopicProgress = "done" | "in-progress" | "none";

export type SheetTopicRef =
  | { kind: "note" | "file" | "mindmap"; root: string; relPath: string; name?: string }
  | { kind: "reminder" | "calendar" | "contact"; id: string; title?: string };

/** A topic as the mind map holds it (the fields the facts read). */
export interface SheetTopic {
  id: string;
  title: string;
  children: SheetTopic[];
  note?: string;
  markers?: string[];
  labels?: string[];
  refs?: SheetTopicRef[];
  comments?: unknown[];
  dueDate?: string;
}

export interface SheetLike {
  id: string;
  title: string;
  root: SheetTopic;
}

/** The mind map's readers of a topic's markers. */
export interface TopicReaders {
  status(topic: SheetTopic): TopicProgress;
  priority(topic: SheetTopic): number | null;
}

export const SHEET_TOPICS_MAX = 60;

const REF_LABEL: Record<SheetTopicRef["kind"], string> = {
  note: "노트",
  file: "파일",
  mindmap: "마인드맵",
  reminder: "미리알림",
  calendar: "일정",
  contact: "연락처",
};

const chars = (s: string, max: number) => [...s.replace(/\s+/g, " ").trim()].slice(0, max).join("");
const refText = (r: SheetTopicRef) => ("relPath" in r ? r.name || r.relPath : r.title || r.id);

export interface SheetPlace {
  root: string;
  relPath: string;
  /** Whether a linked document exists (answers false on any failure). */
  exists(root: string, relPath: string): Promise<boolean>;
}

/** The facts of one sheet; its topic facts carry the sheet and the topic's node id. */
export async function sheetFacts(sheet: SheetLike, place: SheetPlace, readers: TopicReaders): Promise<Fact[]> {
  const topicRef = (t: SheetTopic): ResourceRef => ({
    kind: "mindmap",
    label: t.title || "(제목 없음)",
    root: place.root,
    relPath: place.relPath,
    sheetId: sheet.id,
    nodeId: t.id,
  });
  const sheetRef: ResourceRef = { kind: "mindmap", label: sheet.title || place.relPath, root: place.root, relPath: place.relPath, sheetId: sheet.id };
  // every topic below the central one, with its parent and its place among its siblings
  const below: Array<{ topic: SheetTopic; parent: SheetTopic; depth: number; index: number }> = [];
  const walk = (parent: SheetTopic, depth: number) =>
    parent.children.forEach((topic, index) => {
      below.push({ topic, parent, depth, index });
      walk(topic, depth + 1);
    });
  walk(sheet.root, 1);
  const status = (t: SheetTopic) => readers.status(t);
  const score = (t: SheetTopic) =>
    (status(t) !== "none" ? 3 : 0) + (t.dueDate ? 2 : 0) + (t.refs?.length ? 2 : 0) + (t.comments?.length ? 1 : 0) + (t.labels?.length ? 1 : 0);

  const out: Fact[] = [];
  const ranked = below
    .map((b, i) => ({ ...b, score: score(b.topic), order: i }))
    .filter((b) => b.score > 0)
    .sort((a, b) => b.score - a.score || a.order - b.order)
    .slice(0, SHEET_TOPICS_MAX);
  for (const { topic } of ranked) {
    const ref = topicRef(topic);
    const s = status(topic);
    const p = readers.priority(topic);
    const parts = [
      ...(s === "done" ? ["완료 표시"] : s === "in-progress" ? ["진행 중 표시"] : []),
      ...(p != null ? [`우선순위 ${p}`] : []),
      ...(topic.dueDate ? [`기한 ${topic.dueDate}`] : []),
      ...(topic.labels?.length ? [`라벨 ${topic.labels.join(", ")}`] : []),
    ];
    if (parts.length) out.push({ ref, field: s !== "none" ? "status" : "meta", value: parts.join(" · ") });
    for (const r of topic.refs ?? []) out.push({ ref, field: "link", value: `연결된 ${REF_LABEL[r.kind] ?? r.kind}: ${refText(r)}` });
    if (topic.note?.trim()) out.push({ ref, field: "meta", value: `메모: ${chars(topic.note, 120)}` });
  }

  // structural checks
  for (const { topic, parent, depth, index } of below) {
    const ref = topicRef(topic);
    const s = status(topic);
    const open = topic.children.filter((c) => status(c) !== "done");
    if (s === "done" && open.length > 0)
      out.push({
        ref,
        field: "status",
        value: `부모는 완료 표시인데 하위 ${open.length}개가 미완료: ${open
          .slice(0, 4)
          .map((c) => c.title)
          .join(", ")}`,
      });
    if (topic.children.length > 0 && open.length === 0 && s !== "done")
      out.push({ ref, field: "status", value: `하위 ${topic.children.length}개는 모두 완료인데 이 노드는 완료 표시가 없음` });
    const previous = index > 0 ? parent.children[index - 1] : null;
    if (previous && s === "done" && status(previous) === "in-progress")
      out.push({ ref, field: "status", value: `선행 "${previous.title}" 이(가) 진행 중인데 이 노드는 완료 표시` });
    if (topic.children.length === 0 && s !== "none" && !topic.dueDate && !topic.refs?.length && !topic.labels?.length)
      out.push({ ref, field: "meta", value: "실행 노드인데 기한·연결 문서·라벨(담당/산출물)이 모두 없음" });
    for (const r of topic.refs ?? []) {
      if (!("relPath" in r)) continue;
      const there = await place.exists(r.root || place.root, r.relPath).catch(() => false);
      if (!there) out.push({ ref, field: "link", value: `연결된 문서를 찾을 수 없음: ${r.relPath}` });
    }
    if (depth === 1 && topic.children.length === 0 && !topic.refs?.length && !topic.note?.trim())
      out.push({ ref, field: "meta", value: "최상위 브랜치인데 하위 노드·연결 문서·메모가 없음 (고립 노드)" });
  }
  const byTitle = new Map<string, SheetTopic[]>();
  for (const { topic } of below) {
    const key = topic.title.trim().toLowerCase();
    if (key) byTitle.set(key, [...(byTitle.get(key) ?? []), topic]);
  }
  for (const same of byTitle.values())
    if (same.length >= 2) out.push({ ref: topicRef(same[0]), field: "meta", value: `같은 제목의 노드가 ${same.length}개 있음 (중복 브랜치 가능)` });
  const done = below.filter((b) => status(b.topic) === "done").length;
  const dated = below.filter((b) => !!b.topic.dueDate).length;
  out.push({ ref: sheetRef, field: "count", value: `시트 노드 ${below.length}개 · 완료 표시 ${done}개 · 기한 있는 노드 ${dated}개` });
  return out;
}

/** The sheets a change reads: the written one, else the first three. */
export function sheetsOfChange<S extends { id: string }>(sheets: readonly S[], sheetId?: string): S[] {
  const written = sheetId ? sheets.find((s) => s.id === sheetId) : undefined;
  return written ? [written] : sheets.slice(0, 3);
}
