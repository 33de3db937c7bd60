// Comment records as the workspace keeps them in `.orvane/comments.json`: what they are about
// (a file, optionally one sheet of a mind map, or a reminder, event or contact), who wrote them,
// and, for the AI advisor, the advice with its status. Reading repairs what can be repaired and
// drops the rest.
import { normalizeRoot } from "@/lib/paths";

export type CommentAuthor = "user" | "ai-advisor" | "ai-review" | "ai-agent";
export const COMMENT_AUTHORS: readonly CommentAuthor[] = ["user", "ai-advisor", "ai-review", "ai-agent"];

export interface FileTarget {
  kind: "file";
  root: string;
  relPath: string;
  name?: string;
  sheetId?: string;
  sheetTitle?: string;
}

export interface ItemTarget {
  kind: "reminder" | "calendar" | "contact";
  id: string;
  title?: string;
}

export type CommentTarget = FileTarget | ItemTarget;

export type JudgeKind = "note" | "file" | "reminder" | "calendar" | "contact" | "mindmap";
export const JUDGE_KINDS: readonly JudgeKind[] = ["note", "file", "reminder", "calendar", "contact", "mindmap"];
export type AdviceStatus = "open" | "checking" | "resolved";

export interface AdviceRef {
  kind: JudgeKind | "object";
  label: string;
  root?: string;
  relPath?: string;
  id?: string;
  sheetId?: string;
  nodeId?: string;
}

export interface Advice {
  judge: JudgeKind;
  issueKey: string;
  status: AdviceStatus;
  conclusion: string;
  evidence: Array<{ ref: AdviceRef; fact: string }>;
  impact?: string;
  nextAction: string;
  related: AdviceRef[];
  severity: number;
  nodeIds?: string[];
  seenCount: number;
  lastSeenAt: string;
  resolvedCandidateAt?: string;
}

export type DiagramNodeKind =
  | "workspace"
  | "calendar"
  | "reminder"
  | "mindmap"
  | "mindmap-node"
  | "note"
  | "file"
  | "task"
  | "team"
  | "ontology"
  | "object"
  | "contact";
const NODE_KINDS: readonly DiagramNodeKind[] = [
  "workspace",
  "calendar",
  "reminder",
  "mindmap",
  "mindmap-node",
  "note",
  "file",
  "task",
  "team",
  "ontology",
  "object",
  "contact",
];

export interface DiagramNode {
  kind: DiagramNodeKind;
  label: string;
  detail?: string;
}

export type AgentDiagram =
  | { type: "checklist"; subject: DiagramNode; items: Array<{ label: string; note?: string }> }
  | { type: "link-map"; source: DiagramNode; targets: DiagramNode[] }
  | { type: "timeline"; items: Array<{ label: string; when: string; kind?: DiagramNodeKind; proposed?: true }> }
  | { type: "conflict"; issue: string; sides: Array<{ node: DiagramNode; claim: string }> }
  | { type: "flow"; steps: DiagramNode[] };

export interface Comment {
  id: string;
  target: CommentTarget;
  author: CommentAuthor;
  body: string;
  diagram?: AgentDiagram;
  advice?: Advice;
  agentName?: string;
  parentId?: string;
  resolved?: true;
  createdAt: string;
  updatedAt: number;
}

type Obj = Record<string, unknown>;
const isObj = (v: unknown): v is Obj => typeof v === "object" && v !== null && !Array.isArray(v);
const nonEmpty = (v: unknown): v is string => typeof v === "string" && v !== "";
/** The trimmed text, or undefined when it is not text or blank. */
const trimmed = (v: unknown): string | undefined => (typeof v === "string" && v.trim() !== "" ? v.trim() : undefined);

// ---- targets ----

export function coerceTarget(raw: unknown): CommentTarget | null {
  if (!isObj(raw)) return null;
  if (raw.kind === "file") {
    if (!nonEmpty(raw.root) || !nonEmpty(raw.relPath)) return null;
    const t: FileTarget = { kind: "file", root: raw.root, relPath: raw.relPath };
    if (nonEmpty(raw.name)) t.name = raw.name;
    if (nonEmpty(raw.sheetId)) {
      t.sheetId = raw.sheetId;
      if (nonEmpty(raw.sheetTitle)) t.sheetTitle = raw.sheetTitle;
    }
    return t;
  }
  if (raw.kind === "reminder" || raw.kind === "calendar" || raw.kind === "contact") {
    if (!nonEmpty(raw.id)) return null;
    const t: ItemTarget = { kind: raw.kind, id: raw.id };
    if (nonEmpty(raw.title)) t.title = raw.title;
    return t;
  }
  return null;
}

/** The key that groups comments by what they are about (a sheet of a file has its own). */
export function targetKey(t: CommentTarget): string {
  if (t.kind !== "file") return `${t.kind}:${t.id}`;
  const base = `file:${normalizeRoot(t.root)}:${t.relPath}`;
  return t.sheetId ? `${base}:sheet:${encodeURIComponent(t.sheetId)}` : base;
}

/** Whether two targets denote the same file, whatever their sheets. */
export function sameFile(a: CommentTarget, b: { root: string; relPath: string }): boolean {
  return a.kind === "file" && normalizeRoot(a.root) === normalizeRoot(b.root) && a.relPath === b.relPath;
}

/** The target's label: a file's name (else its path) with the sheet's title; an item's title, else its id. */
export function targetLabel(t: CommentTarget): string {
  if (t.kind !== "file") return t.title ?? t.id;
  const name = t.name ?? t.relPath;
  return t.sheetTitle ? `${name} · ${t.sheetTitle}` : name;
}

// ---- advice ----

/** The issue slug: lower case, runs of anything but a-z, 0-9 and Hangul syllables become "-", at most 48. */
export function issueSlug(text: string): string {
  return text
    .toLowerCase()
    .replace(/[^a-z0-9\uAC00-\uD7A3]+/g, "-")
    .replace(/^-+|-+$/g, "")
    .slice(0, 48);
}

function coerceRef(raw: unknown): AdviceRef | null {
  if (!isObj(raw)) return null;
  const label = trimmed(raw.label) ?? (nonEmpty(raw.relPath) ? raw.relPath : undefined) ?? (nonEmpty(raw.id) ? raw.id : undefined);
  if (!label) return null;
  const kind = raw.kind === "object" || JUDGE_KINDS.includes(raw.kind as JudgeKind) ? (raw.kind as AdviceRef["kind"]) : "note";
  const ref: AdviceRef = { kind, label };
  for (const k of ["root", "relPath", "id", "sheetId", "nodeId"] as const) if (nonEmpty(raw[k])) ref[k] = raw[k] as string;
  return ref;
}

const refs = (raw: unknown): AdviceRef[] => (Array.isArray(raw) ? raw.map(coerceRef).filter((r): r is AdviceRef => r != null) : []);

export function coerceAdvice(raw: unknown): Advice | null {
  if (!isObj(raw)) return null;
  const conclusion = trimmed(raw.conclusion);
  const nextAction = trimmed(raw.nextAction);
  if (!conclusion || !nextAction) return null;
  const judge = JUDGE_KINDS.includes(raw.judge as JudgeKind) ? (raw.judge as JudgeKind) : "note";
  const status: AdviceStatus = raw.status === "checking" || raw.status === "resolved" ? raw.status : "open";
  const slug = issueSlug(conclusion);
  const evidence: Advice["evidence"] = [];
  if (Array.isArray(raw.evidence)) {
    for (const e of raw.evidence) {
      if (!isObj(e)) continue;
      const ref = coerceRef(e.ref);
      const fact = trimmed(e.fact);
      if (ref && fact) evidence.push({ ref, fact });
    }
  }
  const severity = typeof raw.severity === "number" && Number.isFinite(raw.severity) ? Math.min(5, Math.max(0, raw.severity)) : 3;
  const seen = typeof raw.seenCount === "number" && raw.seenCount >= 1 ? Math.trunc(raw.seenCount) : 1;
  const advice: Advice = {
    judge,
    issueKey: trimmed(raw.issueKey) ?? `${judge}:${slug || "issue"}`,
    status,
    conclusion,
    evidence,
    nextAction,
    related: refs(raw.related),
    severity,
    seenCount: seen,
    lastSeenAt: typeof raw.lastSeenAt === "string" ? raw.lastSeenAt : "",
  };
  const impact = trimmed(raw.impact);
  if (impact) advice.impact = impact;
  const nodeIds = Array.isArray(raw.nodeIds) ? raw.nodeIds.filter(nonEmpty) : [];
  if (nodeIds.length > 0) advice.nodeIds = nodeIds;
  if (nonEmpty(raw.resolvedCandidateAt)) advice.resolvedCandidateAt = raw.resolvedCandidateAt;
  return advice;
}

// ---- diagrams ----

/** White space collapsed, trimmed, cut to `max` characters; undefined when nothing is left. */
function cut(v: unknown, max: number): string | undefined {
  if (typeof v !== "string") return undefined;
  const s = v.replace(/\s+/g, " ").trim();
  return s === "" ? undefined : [...s].slice(0, max).join("");
}

function coerceNode(raw: unknown): DiagramNode | null {
  if (!isObj(raw) || !NODE_KINDS.includes(raw.kind as DiagramNodeKind)) return null;
  const label = cut(raw.label, 120);
  if (!label) return null;
  const node: DiagramNode = { kind: raw.kind as DiagramNodeKind, label };
  const detail = cut(raw.detail, 180);
  if (detail) node.detail = detail;
  return node;
}

function list<T>(raw: unknown, max: number, item: (v: unknown) => T | null): T[] {
  return Array.isArray(raw)
    ? raw
        .map(item)
        .filter((v): v is T => v != null)
        .slice(0, max)
    : [];
}

export function coerceDiagram(raw: unknown): AgentDiagram | null {
  if (!isObj(raw)) return null;
  switch (raw.type) {
    case "checklist": {
      const subject = coerceNode(raw.subject);
      const items = list(raw.items, 6, (v) => {
        const label = isObj(v) ? cut(v.label, 140) : undefined;
        if (!label) return null;
        const note = cut((v as Obj).note, 180);
        return note ? { label, note } : { label };
      });
      return subject && items.length > 0 ? { type: "checklist", subject, items } : null;
    }
    case "link-map": {
      const source = coerceNode(raw.source);
      const targets = list(raw.targets, 4, coerceNode);
      return source && targets.length > 0 ? { type: "link-map", source, targets } : null;
    }
    case "timeline": {
      const items = list(raw.items, 6, (v) => {
        if (!isObj(v)) return null;
        const label = cut(v.label, 120);
        const when = cut(v.when, 60);
        if (!label || !when) return null;
        const item: { label: string; when: string; kind?: DiagramNodeKind; proposed?: true } = { label, when };
        if (NODE_KINDS.includes(v.kind as DiagramNodeKind)) item.kind = v.kind as DiagramNodeKind;
        if (v.proposed === true) item.proposed = true;
        return item;
      });
      return items.length > 0 ? { type: "timeline", items } : null;
    }
    case "conflict": {
      const issue = cut(raw.issue, 200);
      const sides = list(raw.sides, 4, (v) => {
        const node = isObj(v) ? coerceNode(v.node) : null;
        const claim = isObj(v) ? cut(v.claim, 160) : undefined;
        return node && claim ? { node, claim } : null;
      });
      return issue && sides.length >= 2 ? { type: "conflict", issue, sides } : null;
    }
    case "flow": {
      const steps = list(raw.steps, 5, coerceNode);
      return steps.length >= 2 ? { type: "flow", steps } : null;
    }
    default:
      return null;
  }
}

// ---- comments ----

export function coerceComment(raw: unknown): Comment | null {
  if (!isObj(raw) || !nonEmpty(raw.id) || typeof raw.body !== "string") return null;
  const target = coerceTarget(raw.target);
  if (!target) return null;
  const c: Comment = {
    id: raw.id,
    target,
    author: COMMENT_AUTHORS.includes(raw.author as CommentAuthor) ? (raw.author as CommentAuthor) : "user",
    body: raw.body,
    createdAt: typeof raw.createdAt === "string" ? raw.createdAt : "",
    updatedAt: typeof raw.updatedAt === "number" && Number.isFinite(raw.updatedAt) ? raw.updatedAt : 0,
  };
  const diagram = coerceDiagram(raw.diagram);
  if (diagram) c.diagram = diagram;
  const advice = coerceAdvice(raw.advice);
  if (advice) c.advice = advice;
  const agentName = trimmed(raw.agentName);
  if (agentName) c.agentName = agentName;
  if (nonEmpty(raw.parentId)) c.parentId = raw.parentId;
  if (raw.resolved === true) c.resolved = true;
  return c;
}

/** The stored list as read: invalid comments dropped, later duplicates of an id dropped. */
export function coerceComments(raw: unknown): Comment[] {
  if (!Array.isArray(raw)) return [];
  const seen = new Set<string>();
  const out: Comment[] = [];
  for (const item of raw) {
    const c = coerceComment(item);
    if (!c || seen.has(c.id)) continue;
    seen.add(c.id);
    out.push(c);
  }
  return out;
}

/** "resolved" when marked so, else the advice's status, else "open". */
export function commentState(c: Comment): AdviceStatus {
  return c.resolved ? "resolved" : (c.advice?.status ?? "open");
}

export interface CommentThread {
  comment: Comment;
  replies: Comment[];
}

/** Top-level comments (no parent, or a parent not in the list) newest first, each with its replies oldest first. */
export function threadsOf(comments: readonly Comment[]): CommentThread[] {
  const ids = new Set<string>();
  for (const c of comments) ids.add(c.id);
  // one pass groups the comments by the comment they answer, in list order, so that each thread
  // takes its replies from its group instead of scanning the whole list
  const top: Comment[] = [];
  const byParent = new Map<string, Comment[]>();
  for (const c of comments) {
    const parentId = c.parentId;
    if (!parentId || !ids.has(parentId)) {
      top.push(c);
      continue;
    }
    const group = byParent.get(parentId);
    if (group) group.push(c);
    else byParent.set(parentId, [c]);
  }
  top.sort((a, b) => b.updatedAt - a.updatedAt);
  for (const group of byParent.values()) group.sort((a, b) => a.updatedAt - b.updatedAt);
  // a comment is never its own reply (nor one that shares its id)
  return top.map((comment) => ({ comment, replies: byParent.get(comment.id)?.filter((c) => c.id !== comment.id) ?? [] }));
}

/** The unresolved comments on a file that carry a sheet: their count per sheet and the total. */
export function sheetCounts(comments: readonly Comment[], file: { root: string; relPath: string }): { bySheet: Record<string, number>; total: number } {
  const bySheet: Record<string, number> = {};
  let total = 0;
  for (const c of comments) {
    if (c.target.kind !== "file" || !c.target.sheetId || !sameFile(c.target, file) || commentState(c) === "resolved") continue;
    bySheet[c.target.sheetId] = (bySheet[c.target.sheetId] ?? 0) + 1;
    total++;
  }
  return { bySheet, total };
}

/** A badge's text: the count, "99+" above 99. */
export function badgeText(count: number): string {
  return count > 99 ? "99+" : String(count);
}
