// Mind maps as text for AI prompts: the outline of a document, and the review facts of a sheet
// (the findings the agents' review reads). Their Korean wording feeds the prompts as it is.
import { type MindmapDocument, type Sheet, type Topic, type TopicRef, topicPriority, topicStatus, walkTopics } from "./model";

const collapse = (text: string) => text.replace(/\s+/g, " ").trim();

export interface OutlineOptions {
  maxLines?: number;
  maxDepth?: number;
  sheetId?: string;
}

function outlineLines(root: Topic, maxDepth: number, out: string[], maxLines: number): void {
  const visit = (t: Topic, depth: number) => {
    if (out.length >= maxLines || depth > maxDepth) return;
    const title = collapse(t.title);
    if (title !== "") {
      let line = `${"  ".repeat(depth)}- ${title}`;
      if (t.dueDate) line += ` (기한 ${t.dueDate.slice(0, 10)})`;
      const memo = t.note ? collapse(t.note) : "";
      if (memo !== "") line += ` — ${memo.slice(0, 80)}`;
      out.push(line);
    }
    for (const c of t.children) visit(c, depth + 1);
  };
  visit(root, 0);
}

/** The outline: one line per titled topic down to `maxDepth` levels below the root, at most `maxLines` lines. */
export function outlineForPrompt(doc: MindmapDocument, options: OutlineOptions = {}): string {
  const maxLines = options.maxLines ?? 60;
  const maxDepth = options.maxDepth ?? 4;
  const sheets = options.sheetId !== undefined ? doc.sheets.filter((s) => s.id === options.sheetId) : doc.sheets;
  const out: string[] = [];
  for (const s of sheets) {
    if (out.length >= maxLines) break;
    if (options.sheetId === undefined && doc.sheets.length > 1) out.push(`# ${s.title.trim() || "시트"}`);
    outlineLines(s.root, maxDepth, out, maxLines);
  }
  return out.slice(0, maxLines).join("\n");
}

export interface ReviewFact {
  sheetId: string;
  topicId?: string;
  kind: "status" | "meta" | "link" | "consistency" | "count";
  text: string;
}

const MAX_TOPIC_FACTS = 60;

function refLabel(ref: TopicRef): string {
  if ("relPath" in ref) return ref.name || ref.relPath;
  return ref.title || ref.id;
}

/** The findings for one sheet; `paths`: the workspace's paths, to tell document links that lead nowhere. */
export function reviewFacts(sheet: Sheet, paths?: ReadonlySet<string>): ReviewFact[] {
  const facts: ReviewFact[] = [];
  const push = (f: Omit<ReviewFact, "sheetId">) => {
    if (facts.length < MAX_TOPIC_FACTS) facts.push({ sheetId: sheet.id, ...f });
  };
  const all = [...walkTopics(sheet.root)];
  const nonRoot = all.filter((t) => t !== sheet.root);
  const score = (t: Topic) =>
    3 * (topicStatus(t) !== "none" ? 1 : 0) +
    2 * (t.dueDate ? 1 : 0) +
    2 * (t.refs?.length ? 1 : 0) +
    (t.comments?.length ? 1 : 0) +
    (t.labels?.length ? 1 : 0);
  const ranked = nonRoot
    .map((t, i) => ({ t, s: score(t), i }))
    .filter((x) => x.s > 0)
    .sort((a, b) => b.s - a.s || a.i - b.i);
  for (const { t } of ranked) {
    const parts: string[] = [];
    const status = topicStatus(t);
    if (status === "done") parts.push("완료 표시");
    else if (status === "in-progress") parts.push("진행 중 표시");
    const p = topicPriority(t);
    if (p !== null) parts.push(`우선순위 ${p}`);
    if (t.dueDate) parts.push(`기한 ${t.dueDate}`);
    if (t.labels?.length) parts.push(`라벨 ${t.labels.join(", ")}`);
    if (parts.length > 0) push({ topicId: t.id, kind: status !== "none" ? "status" : "meta", text: parts.join(" · ") });
    for (const r of t.refs ?? []) push({ topicId: t.id, kind: "link", text: `연결된 ${r.kind}: ${refLabel(r)}` });
    if (t.note) push({ topicId: t.id, kind: "meta", text: `메모: ${t.note.slice(0, 120)}` });
  }
  // consistency
  for (const t of all) {
    const kids = t.children;
    if (kids.length > 0 && topicStatus(t) === "done" && kids.some((c) => topicStatus(c) !== "none")) {
      const open = kids.filter((c) => topicStatus(c) !== "done");
      if (open.length > 0)
        push({
          topicId: t.id,
          kind: "consistency",
          text: `부모는 완료 표시인데 하위 ${open.length}개가 미완료: ${open
            .slice(0, 4)
            .map((c) => c.title)
            .join(", ")}`,
        });
    }
    if (kids.length > 0 && topicStatus(t) !== "done" && kids.every((c) => topicStatus(c) === "done"))
      push({ topicId: t.id, kind: "consistency", text: `하위 ${kids.length}개는 모두 완료인데 이 노드는 완료 표시가 없음` });
    kids.forEach((c, i) => {
      if (i > 0 && topicStatus(c) === "done" && topicStatus(kids[i - 1]) === "in-progress")
        push({ topicId: c.id, kind: "consistency", text: `선행 "${kids[i - 1].title}" 이(가) 진행 중인데 이 노드는 완료 표시` });
    });
  }
  for (const t of nonRoot) {
    if (t.children.length === 0 && topicStatus(t) !== "none" && !t.dueDate && !t.refs?.length && !t.labels?.length)
      push({ topicId: t.id, kind: "consistency", text: "실행 노드인데 기한·연결 문서·라벨(담당/산출물)이 모두 없음" });
  }
  const byTitle = new Map<string, Topic[]>();
  for (const t of nonRoot) {
    const key = t.title.trim().toLowerCase();
    if (key === "") continue;
    byTitle.set(key, [...(byTitle.get(key) ?? []), t]);
  }
  for (const group of byTitle.values())
    if (group.length > 1) push({ topicId: group[0].id, kind: "consistency", text: `같은 제목의 노드가 ${group.length}개 있음 (중복 브랜치 가능)` });
  if (paths) {
    for (const t of nonRoot)
      for (const r of t.refs ?? [])
        if ("relPath" in r && !paths.has(r.relPath)) push({ topicId: t.id, kind: "consistency", text: `연결된 문서를 찾을 수 없음: ${r.relPath}` });
  }
  for (const t of sheet.root.children)
    if (t.children.length === 0 && !t.refs?.length && !t.note)
      push({ topicId: t.id, kind: "consistency", text: "최상위 브랜치인데 하위 노드·연결 문서·메모가 없음 (고립 노드)" });
  const done = all.filter((t) => topicStatus(t) === "done").length;
  const due = all.filter((t) => t.dueDate).length;
  facts.push({ sheetId: sheet.id, kind: "count", text: `시트 노드 ${all.length}개 · 완료 표시 ${done}개 · 기한 있는 노드 ${due}개` });
  return facts;
}
