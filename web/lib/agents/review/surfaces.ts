// Where a review's result goes: the comment's body, the review note's new top section, the
// entities and relations ingested into the ontology, the inbox batches, and the plan a closed
// run-plan dialog leaves behind (with its inbox card).
import { type InboxSuggestion } from "../inbox/model";
import {
  type ReviewAction,
  type ReviewInstance,
  type ReviewResult,
  type ReviewSubject,
  KIND_LABELS,
  localDay,
  reviewSlug,
} from "./model";

export const REVIEW_NOTE = "AI 리뷰.md";
export const REVIEW_NOTE_TITLE = "AI 리뷰";
export const REVIEW_NOTE_MAX = 40_000;

const linkOf = (path: string) => `[[${path.replace(/\.md$/i, "")}]]`;

function instanceLine(i: ReviewInstance): string {
  if (i.mode === "relation") return `- ${i.source} —${i.predicate}→ ${i.target}`;
  if (i.mode === "object") return `- **${i.title}** (${i.objectType}) — ${i.summary}`;
  return `- **${i.name}** (${i.type || i.entityKind}) — ${i.summary}`;
}

/** The body of the one "ai-review" comment a result becomes. */
export function reviewCommentBody(r: ReviewResult): string {
  const parts: string[] = [];
  if (r.assessment) parts.push(r.assessment);
  for (const ins of r.insights) {
    const related = ins.relatedRelPaths.length > 0 ? `\nRelated: ${ins.relatedRelPaths.map(linkOf).join(", ")}` : "";
    parts.push(`### ${ins.title || "Insight"}\n\n${ins.body}${related}`);
  }
  if (r.instances.length > 0) parts.push(["### Knowledge", ...r.instances.map(instanceLine)].join("\n"));
  if (r.connections.length > 0) parts.push(["### Connections", ...r.connections.map((c) => `- ${c.title}${c.detail ? ` — ${c.detail}` : ""}`)].join("\n"));
  if (r.nextActions.length > 0) parts.push(["### Next actions", ...r.nextActions.map((a) => `- ${a.title}${a.detail ? ` — ${a.detail}` : ""}`)].join("\n"));
  if (r.questions.length > 0)
    parts.push(["### Questions", ...r.questions.map((q) => `- ${q.question}${q.choices.length ? ` (${q.choices.join(" / ")})` : ""}`)].join("\n"));
  return parts.join("\n\n");
}

/** Whether the note surface has anything to write. */
export const noteWorthy = (r: ReviewResult) => r.assessment !== "" || r.insights.length > 0 || r.instances.length > 0;

/** The review note's body with the new section on top: one "# AI 리뷰" heading, cut to 40,000. */
export function reviewNoteBody(previous: string, subject: ReviewSubject, r: ReviewResult, at: Date): string {
  const section: string[] = [`## ${at.toISOString()} · ${subject.title}`];
  if (r.assessment) section.push(r.assessment);
  for (const ins of r.insights) {
    const related = ins.relatedRelPaths.length > 0 ? `\n\n관련: ${ins.relatedRelPaths.map(linkOf).join(", ")}` : "";
    section.push(`### ${ins.title || "메모"}\n\n${ins.body}${related}`);
  }
  const objects = r.instances.filter((i) => i.mode === "object");
  if (objects.length > 0) section.push(["### 제안된 오브젝트 인스턴스", ...objects.map(instanceLine)].join("\n"));
  const former = previous.replace(/^\s*# AI 리뷰[ \t]*\r?\n/, "").replace(/^\s+/, "");
  const body = `# ${REVIEW_NOTE_TITLE}\n\n${section.join("\n\n")}\n${former ? `\n${former}` : ""}`;
  return body.length > REVIEW_NOTE_MAX ? body.slice(0, REVIEW_NOTE_MAX) : body;
}

// ---------------------------------------------------------------------------------------------
// the ontology

export interface IngestEntity {
  id: string;
  kind: "object" | "activity";
  name: string;
  type: string;
  summary: string;
  attrs: string;
}

/** The entity instances as entities with the extraction's ids, and the relations whose two ends are among them. */
export function instancesToOntology(
  instances: readonly ReviewInstance[],
  entityId: (kind: "object" | "activity", name: string) => string,
): { entities: IngestEntity[]; relations: Array<{ source: string; target: string; predicate: string }> } {
  const entities: IngestEntity[] = [];
  const byName = new Map<string, string>();
  for (const i of instances) {
    if (i.mode !== "entity") continue;
    const id = entityId(i.entityKind, i.name);
    if (!entities.some((e) => e.id === id)) entities.push({ id, kind: i.entityKind, name: i.name, type: i.type, summary: i.summary, attrs: "" });
    byName.set(i.name.toLowerCase(), id);
  }
  const relations: Array<{ source: string; target: string; predicate: string }> = [];
  for (const i of instances) {
    if (i.mode !== "relation") continue;
    const source = byName.get(i.source.toLowerCase());
    const target = byName.get(i.target.toLowerCase());
    if (source && target) relations.push({ source, target, predicate: i.predicate });
  }
  return { entities, relations };
}

/** The source the review's entities are filed under. */
export function reviewSource(s: ReviewSubject): { kind: string; ref: string; title: string } {
  return { kind: s.kind === "reminder" ? "reminder" : "note", ref: s.relPath || s.id || s.title, title: s.title };
}

// ---------------------------------------------------------------------------------------------
// the inbox

const PRIORITY_OF = { high: 5, low: 1 } as const;
const priorityNumber = (p: string | undefined) => (p === "high" ? 5 : p === "low" ? 1 : 3);

/** The batches of one result, each at most 6, ids "review:<subject>:<item>:<day>", known and suppressed ids skipped. */
export function reviewInboxBatches(
  subject: ReviewSubject,
  r: ReviewResult,
  options: { trigger: "manual" | "periodic" | "change"; withObjects: boolean; existing: ReadonlySet<string>; suppressed: ReadonlySet<string>; now: Date },
): InboxSuggestion[] {
  const day = localDay(options.now);
  const createdAt = options.now.toISOString();
  const taken = new Set<string>();
  const out: InboxSuggestion[] = [];
  const add = (batch: Array<Omit<InboxSuggestion, "id" | "status" | "createdAt">>) => {
    for (const item of batch.slice(0, 6)) {
      const id = `review:${reviewSlug(subject.title)}:${reviewSlug(item.title)}:${day}`;
      if (options.existing.has(id) || taken.has(id) || options.suppressed.has(id)) continue;
      taken.add(id);
      out.push({ ...item, id, status: "new", createdAt });
    }
  };
  if (options.withObjects)
    add(
      r.instances.flatMap((i) =>
        i.mode === "object"
          ? [
              {
                kind: "general" as const,
                title: `오브젝트 생성: ${i.title} (${i.objectType})`,
                detail: i.summary || `${i.objectType} 타입 인스턴스를 온톨로지 그래프에 추가`,
                priority: 3,
                action: { type: "create-object" as const, objectType: i.objectType, primaryKey: i.primaryKey, title: i.title, ...(i.summary ? { summary: i.summary } : {}), props: i.props },
              },
            ]
          : [],
      ),
    );
  add(
    r.connections.map((c) => ({
      kind: "connection" as const,
      title: c.title,
      detail: c.detail,
      priority: priorityNumber(c.priority),
      action: c.action,
      ...(c.preview ? { preview: c.preview } : {}),
    })),
  );
  if (options.trigger !== "manual")
    add(
      r.nextActions.map((a) => ({
        kind: "general" as const,
        title: a.title,
        detail: a.detail,
        priority: a.priority && a.priority in PRIORITY_OF ? PRIORITY_OF[a.priority as "high" | "low"] : 3,
        action: { type: "run-task" as const, title: a.title, ...(a.detail ? { detail: a.detail } : {}) },
      })),
    );
  return out;
}

// ---------------------------------------------------------------------------------------------
// the run-plan dialog and the stored plan

export interface ReviewPlanCandidate {
  id: string;
  title: string;
  detail: string;
  priority?: string;
}
export interface ReviewPlanQuestion {
  id: string;
  question: string;
  kind: "choice" | "free";
  choices: string[];
}

/** The summary the dialog shows: the assessment and "• <title>: <body>" per insight, white space collapsed. */
export function reviewSummary(r: ReviewResult): string {
  const one = (s: string) => s.replace(/\s+/g, " ").trim();
  return [r.assessment ? one(r.assessment) : "", ...r.insights.map((i) => `• ${one(i.title)}: ${one(i.body)}`)].filter(Boolean).join("\n");
}

export function planCandidates(actions: readonly ReviewAction[]): ReviewPlanCandidate[] {
  return actions.map((a, i) => ({ id: `n${i}`, title: a.title, detail: a.detail, ...(a.priority ? { priority: a.priority } : {}) }));
}

export function planQuestions(r: Pick<ReviewResult, "questions">): ReviewPlanQuestion[] {
  return r.questions.map((q, i) => ({ id: `q${i}`, question: q.question, kind: q.kind, choices: q.choices }));
}

export const reviewPlanId = (subject: ReviewSubject, now: Date) => `review-result:${reviewSlug(subject.title)}:${localDay(now)}`;

const TARGET_KIND: Record<ReviewSubject["kind"], string> = { note: "note", reminder: "reminder", task: "task", mindmap: "mindmap", mindmapNode: "mindmap-node" };

/** The inbox card of a stored plan. */
export function reviewPlanCard(id: string, subject: ReviewSubject, nextActions: number, summary: string, now: Date): InboxSuggestion {
  const first = summary.split("\n")[0]?.trim() ?? "";
  return {
    id,
    kind: "review",
    title: `${subject.title} 리뷰`,
    detail: first || (nextActions > 0 ? `할 수 있는 작업 ${nextActions}개` : "리뷰 결과 보기"),
    priority: 4,
    status: "new",
    action: { type: "open-review", subjectTitle: subject.title },
    preview: {
      purpose: `${subject.title}의 상태와 다음 작업을 검토`,
      targets: [{ kind: TARGET_KIND[subject.kind], label: subject.title, ...(subject.parentTitle ? { detail: `상위: ${subject.parentTitle}` } : {}) }],
      outputs: [{ kind: "review", label: "AI 리뷰" }, ...(nextActions > 0 ? [{ kind: "task", label: `선택 가능한 작업 ${nextActions}개` }] : [])],
    } as InboxSuggestion["preview"],
    createdAt: now.toISOString(),
  };
}

/** The source key of a task a candidate becomes. */
export const reviewSourceKey = (s: ReviewSubject) => `review:${s.kind}:${s.id || s.relPath || s.title}`;

/** The task proposal of a candidate with the answered questions and the extra instruction. */
export function candidateProposal(
  subject: ReviewSubject,
  candidate: { title: string; detail: string },
  answers: ReadonlyArray<{ question: string; answer: string }>,
  extra: string,
): { sourceKey: string; title: string; detail: string; tags: string[]; origin: "review"; goal: { title: string; detail: string }; root: string } {
  const title = [...candidate.title].length > 200 ? `${[...candidate.title].slice(0, 200).join("")}…` : candidate.title;
  const detail: string[] = [`${KIND_LABELS[subject.kind]} 리뷰: ${subject.title}${subject.relPath ? ` (${subject.relPath})` : ""}`];
  if (candidate.detail) detail.push(candidate.detail);
  const answered = answers.filter((a) => a.answer.trim());
  if (answered.length > 0) detail.push(["## 사용자가 확인해준 사항", ...answered.map((a) => `- ${a.question} → ${a.answer.trim()}`)].join("\n"));
  if (extra.trim()) detail.push(`## 추가 지시\n${extra.trim()}`);
  const text = detail.join("\n\n");
  return { sourceKey: reviewSourceKey(subject), title, detail: text, tags: ["에이전트"], origin: "review", goal: { title, detail: text }, root: subject.root };
}
