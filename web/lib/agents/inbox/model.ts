// The inbox's suggestion record and its sub-records (preview, sources, brief, the five diagram
// types, routing), the fourteen kinds with their labels and hints, the nineteen action types with
// their checks and button labels, the id forms and the slug. Every reader repairs what it is given:
// an entry it cannot use is dropped, a field it cannot use falls back to its default.
import type { NewCalendarEvent } from "@/lib/calendar";

import { type Fields, isObject, readList } from "../codec";
import type { Routing } from "../master/prompts";

// ---------------------------------------------------------------------------------------------
// texts

/** White space collapsed to single blanks, trimmed, cut to `max` characters. */
export function cutText(v: unknown, max: number): string {
  if (typeof v !== "string") return "";
  const s = v.replace(/\s+/g, " ").trim();
  const chars = [...s];
  return chars.length > max ? chars.slice(0, max).join("") : s;
}

const trimmed = (v: unknown): string => (typeof v === "string" ? v.trim() : "");
const optional = (v: string): string | undefined => (v ? v : undefined);

/** The slug of a text: lower case, runs other than a–z, 0–9 and Hangul as "-", no "-" at the ends, 48 characters, "x" for nothing. */
export function suggestionSlug(textValue: string): string {
  const s = textValue
    .toLowerCase()
    .replace(/[^a-z0-9\u1100-\u11ff\u3130-\u318f\uac00-\ud7af]+/g, "-")
    .replace(/^-+|-+$/g, "");
  const cutSlug = [...s].slice(0, 48).join("");
  return cutSlug || "x";
}

/** The local date of a moment as YYYY-MM-DD. */
export function localDate(at: Date | number = new Date()): string {
  const d = typeof at === "number" ? new Date(at) : at;
  const pad = (n: number) => String(n).padStart(2, "0");
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
}

/** A moment as local ISO time with the zone offset ("2026-03-04T09:05:00+09:00"). */
export function localIsoStamp(at: Date | number = new Date()): string {
  const d = typeof at === "number" ? new Date(at) : at;
  const pad = (n: number) => String(Math.trunc(Math.abs(n))).padStart(2, "0");
  const offset = -d.getTimezoneOffset();
  const sign = offset >= 0 ? "+" : "-";
  return `${localDate(d)}T${pad(d.getHours())}:${pad(d.getMinutes())}:${pad(d.getSeconds())}${sign}${pad(offset / 60)}:${pad(offset % 60)}`;
}

// ---------------------------------------------------------------------------------------------
// kinds

export const INBOX_KINDS = [
  "ontology-index",
  "team-setup",
  "folder-cleanup",
  "today-todo",
  "workspace-doc",
  "reminder",
  "calendar",
  "connection",
  "review",
  "doc-improve",
  "reminder-improve",
  "schedule",
  "consistency",
  "general",
] as const;
export type InboxKind = (typeof INBOX_KINDS)[number];

export const INBOX_KIND_INFO: Record<InboxKind, { label: string; hint: string }> = {
  "ontology-index": { label: "온톨로지", hint: "지식 그래프 인덱싱" },
  "team-setup": { label: "팀 셋팅", hint: "에이전트 팀 구성" },
  "folder-cleanup": { label: "정리", hint: "폴더 / 노트 정리" },
  "today-todo": { label: "오늘", hint: "오늘의 할 일" },
  "workspace-doc": { label: "문서", hint: "워크스페이스 개요·문서" },
  reminder: { label: "미리알림", hint: "기한·미완료 할 일" },
  calendar: { label: "일정", hint: "캘린더 이벤트" },
  connection: { label: "연결", hint: "항목 간 연관·연결 제안" },
  review: { label: "리뷰", hint: "AI 리뷰 결과 · 실행 준비" },
  "doc-improve": { label: "문서 개선", hint: "노트·마인드맵 내용 보완" },
  "reminder-improve": { label: "할 일 개선", hint: "미리알림 항목 다듬기" },
  schedule: { label: "일정 제안", hint: "문서·할 일에서 찾은 일정" },
  consistency: { label: "정합성", hint: "문서·할 일·일정 불일치" },
  general: { label: "제안", hint: "워크스페이스 제안" },
};

export const isInboxKind = (v: unknown): v is InboxKind => typeof v === "string" && (INBOX_KINDS as readonly string[]).includes(v);
export const kindLabel = (kind: InboxKind): string => INBOX_KIND_INFO[kind].label;
export const kindHint = (kind: InboxKind): string => INBOX_KIND_INFO[kind].hint;

// ---------------------------------------------------------------------------------------------
// vocabularies and sub-records

export const TARGET_KINDS = [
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
] as const;
export type TargetKind = (typeof TARGET_KINDS)[number];
export const OUTPUT_KINDS = [
  "task",
  "document",
  "reminder",
  "calendar",
  "connection",
  "workflow",
  "ontology",
  "agent",
  "review",
  "view",
  "secret-note",
  "log",
] as const;
export type OutputKind = (typeof OUTPUT_KINDS)[number];

const pick = <T extends string>(list: readonly T[], v: unknown): T | undefined =>
  typeof v === "string" && (list as readonly string[]).includes(v) ? (v as T) : undefined;
const items = (v: unknown): Fields[] => (Array.isArray(v) ? v.filter(isObject) : []);

export interface PreviewItem<K extends string = string> {
  kind: K;
  label: string;
  detail?: string;
}

export interface InboxPreview {
  purpose: string;
  targets: PreviewItem<TargetKind>[];
  outputs: PreviewItem<OutputKind>[];
}

function previewItem<K extends string>(v: Fields, kinds: readonly K[]): PreviewItem<K> | null {
  const kind = pick(kinds, v.kind);
  const label = cutText(v.label, 120);
  if (!kind || !label) return null;
  const detail = cutText(v.detail, 180);
  return { kind, label, ...(detail ? { detail } : {}) };
}

/** A preview; undefined when purpose, targets and outputs are all empty. */
export function readPreview(v: unknown): InboxPreview | undefined {
  if (!isObject(v)) return undefined;
  const purpose = cutText(v.purpose, 240);
  const targets = items(v.targets)
    .map((t) => previewItem(t, TARGET_KINDS))
    .filter((t): t is PreviewItem<TargetKind> => t !== null)
    .slice(0, 3);
  const outputs = items(v.outputs)
    .map((t) => previewItem(t, OUTPUT_KINDS))
    .filter((t): t is PreviewItem<OutputKind> => t !== null)
    .slice(0, 4);
  if (!purpose && targets.length === 0 && outputs.length === 0) return undefined;
  return { purpose, targets, outputs };
}

export interface InboxSource {
  kind: TargetKind;
  label: string;
  detail?: string;
  relPath?: string;
}

export const SOURCES_LIMIT = 20;

function readSource(v: Fields): InboxSource | null {
  const item = previewItem(v, TARGET_KINDS);
  if (!item) return null;
  const relPath = trimmed(v.relPath);
  return { ...item, ...(relPath ? { relPath } : {}) };
}

/** The evidence items (at most 20); undefined for none. */
export function readSources(v: unknown, limit = SOURCES_LIMIT): InboxSource[] | undefined {
  const out = items(v)
    .map(readSource)
    .filter((s): s is InboxSource => s !== null)
    .slice(0, limit);
  return out.length ? out : undefined;
}

export interface BriefItem {
  label: string;
  subject?: string;
  counterpart?: string;
  owner?: string;
}

export interface InboxBrief {
  subject: string;
  owner: string;
  counterpart?: string;
  items: BriefItem[];
}

/** Who, what, whom: undefined without a subject and an owner. */
export function readBrief(v: unknown): InboxBrief | undefined {
  if (!isObject(v)) return undefined;
  const subject = cutText(v.subject, 240);
  const owner = cutText(v.owner, 120);
  if (!subject || !owner) return undefined;
  const counterpart = cutText(v.counterpart, 160);
  const list: BriefItem[] = [];
  for (const it of items(v.items)) {
    const label = cutText(it.label, 160);
    if (!label) continue;
    const s = cutText(it.subject, 200);
    const c = cutText(it.counterpart, 160);
    const o = cutText(it.owner, 120);
    list.push({ label, ...(s ? { subject: s } : {}), ...(c ? { counterpart: c } : {}), ...(o ? { owner: o } : {}) });
    if (list.length >= 20) break;
  }
  return { subject, owner, ...(counterpart ? { counterpart } : {}), items: list };
}

export type DiagramNode = PreviewItem<TargetKind>;

export type InboxDiagram =
  | { type: "checklist"; subject: DiagramNode; items: { label: string; note?: string }[] }
  | { type: "link-map"; source: DiagramNode; targets: DiagramNode[] }
  | { type: "timeline"; items: { label: string; when: string; kind?: TargetKind; proposed?: boolean }[] }
  | { type: "conflict"; issue: string; sides: { node: DiagramNode; claim: string }[] }
  | { type: "flow"; steps: DiagramNode[] };

export const DIAGRAM_TYPES = ["checklist", "link-map", "timeline", "conflict", "flow"] as const;

const node = (v: unknown): DiagramNode | null => (isObject(v) ? previewItem(v, TARGET_KINDS) : null);
const nodes = (v: unknown, max: number): DiagramNode[] =>
  items(v)
    .map((n) => previewItem(n, TARGET_KINDS))
    .filter((n): n is DiagramNode => n !== null)
    .slice(0, max);

/** One of the five diagrams, with what each needs; undefined otherwise. */
export function readDiagram(v: unknown): InboxDiagram | undefined {
  if (!isObject(v)) return undefined;
  switch (v.type) {
    case "checklist": {
      const subject = node(v.subject);
      const list = items(v.items)
        .map((i) => {
          const label = cutText(i.label, 140);
          const note = cutText(i.note, 180);
          return label ? { label, ...(note ? { note } : {}) } : null;
        })
        .filter((i): i is { label: string; note?: string } => i !== null)
        .slice(0, 6);
      return subject && list.length ? { type: "checklist", subject, items: list } : undefined;
    }
    case "link-map": {
      const source = node(v.source);
      const targets = nodes(v.targets, 4);
      return source && targets.length ? { type: "link-map", source, targets } : undefined;
    }
    case "timeline": {
      const list = items(v.items)
        .map((i) => {
          const label = cutText(i.label, 120);
          const when = cutText(i.when, 60);
          if (!label || !when) return null;
          const kind = pick(TARGET_KINDS, i.kind);
          return { label, when, ...(kind ? { kind } : {}), ...(i.proposed === true ? { proposed: true } : {}) };
        })
        .filter((i): i is { label: string; when: string; kind?: TargetKind; proposed?: boolean } => i !== null)
        .slice(0, 6);
      return list.length ? { type: "timeline", items: list } : undefined;
    }
    case "conflict": {
      const issue = cutText(v.issue, 200);
      const sides = items(v.sides)
        .map((s) => {
          const n = node(s.node);
          return n ? { node: n, claim: cutText(s.claim, 160) } : null;
        })
        .filter((s): s is { node: DiagramNode; claim: string } => s !== null)
        .slice(0, 4);
      return issue && sides.length >= 2 ? { type: "conflict", issue, sides } : undefined;
    }
    case "flow": {
      const steps = nodes(v.steps, 5);
      return steps.length >= 2 ? { type: "flow", steps } : undefined;
    }
    default:
      return undefined;
  }
}

/** Which member, skill or workflow a card is for: the master's routing. */
export type InboxRouting = Routing;

const ROUTING_FIELDS = ["agentId", "agentName", "skillId", "skillName", "workflowId", "workflowName"] as const;

/** A stored routing (resolved when it was made); undefined when it names nothing. */
export function readRouting(v: unknown): InboxRouting | undefined {
  if (!isObject(v)) return undefined;
  const out: InboxRouting = {};
  for (const f of ROUTING_FIELDS) {
    const s = trimmed(v[f]);
    if (s) out[f] = s;
  }
  if (!out.agentId && !out.agentName && !out.skillId && !out.skillName && !out.workflowId && !out.workflowName) return undefined;
  const reason = cutText(v.reason, 200);
  return reason ? { ...out, reason } : out;
}

// ---------------------------------------------------------------------------------------------
// actions

export type InboxAction =
  | { type: "add-todo"; title: string; dueIso?: string; priority?: "low" | "medium" | "high" }
  | { type: "update-reminder"; id: string; title?: string; dueIso?: string; notes?: string }
  | { type: "run-task"; title: string; detail?: string; agentName?: string }
  | { type: "run-workflow"; workflowId: string; workflowName: string; detail?: string }
  | { type: "run-ontology" }
  | { type: "open-settings"; section?: string }
  | { type: "create-daily" }
  | { type: "open-note"; root: string; relPath: string }
  | { type: "open-reminders" }
  | { type: "open-calendar"; view?: "daily" | "events" }
  | ({ type: "create-calendar-event" } & NewCalendarEvent)
  | { type: "apply-workspace-doc"; field: "overview" | "memo" | "prd"; content: string }
  | { type: "add-team-member"; name: string; role: string }
  | { type: "create-workflow"; name: string; detail?: string; diagram: string; tasks?: { title: string; detail?: string }[] }
  | { type: "connect"; root: string; relPath: string; targetLabel: string; targetRelPath?: string; reason?: string }
  | { type: "convert-to-secret"; root: string; relPath: string; reason?: string }
  | { type: "create-object"; objectType: string; title: string; primaryKey: string; summary?: string; props: Record<string, unknown> }
  | { type: "open-review"; subjectTitle: string }
  | { type: "none" };

export type InboxActionType = InboxAction["type"];

export const ACTION_BUTTONS: Record<InboxActionType, string> = {
  "add-todo": "할 일 추가",
  "update-reminder": "미리알림 수정",
  "run-task": "태스크 실행",
  "run-workflow": "워크플로 실행",
  "run-ontology": "인덱싱 실행",
  "open-settings": "설정 열기",
  "create-daily": "데일리 노트",
  "open-note": "열기",
  "open-reminders": "미리알림 열기",
  "open-calendar": "일정 보기",
  "create-calendar-event": "일정 추가",
  "apply-workspace-doc": "적용",
  "add-team-member": "팀에 추가",
  "create-workflow": "워크플로 만들기",
  connect: "연결",
  "convert-to-secret": "비밀 노트로 변환",
  "create-object": "인스턴스 생성",
  "open-review": "리뷰 열기",
  none: "확인",
};

export const ACTION_TYPES = Object.keys(ACTION_BUTTONS) as InboxActionType[];
export const actionButtonLabel = (action: InboxAction): string => ACTION_BUTTONS[action.type];

export const NO_ACTION: InboxAction = { type: "none" };

const parses = (iso: string) => iso !== "" && Number.isFinite(Date.parse(iso));

/** An action as its type's fields allow; anything invalid reads as `{type: "none"}`. */
export function readAction(v: unknown): InboxAction {
  if (!isObject(v)) return NO_ACTION;
  const s = (k: string) => trimmed(v[k]);
  const opt = (k: string) => optional(s(k));
  switch (v.type) {
    case "add-todo": {
      const title = s("title");
      if (!title) return NO_ACTION;
      const dueIso = opt("dueIso");
      const priority = pick(["low", "medium", "high"] as const, v.priority);
      return { type: "add-todo", title, ...(dueIso && parses(dueIso) ? { dueIso } : {}), ...(priority ? { priority } : {}) };
    }
    case "update-reminder": {
      const id = s("id");
      const title = opt("title");
      const dueIso = opt("dueIso");
      const notes = typeof v.notes === "string" && v.notes.trim() ? (v.notes as string) : undefined;
      if (!id || (!title && !dueIso && notes === undefined)) return NO_ACTION;
      return { type: "update-reminder", id, ...(title ? { title } : {}), ...(dueIso ? { dueIso } : {}), ...(notes !== undefined ? { notes } : {}) };
    }
    case "run-task": {
      const title = s("title");
      if (!title) return NO_ACTION;
      const detail = opt("detail");
      const agentName = opt("agentName");
      return { type: "run-task", title, ...(detail ? { detail } : {}), ...(agentName ? { agentName } : {}) };
    }
    case "run-workflow": {
      const workflowId = s("workflowId");
      if (!workflowId) return NO_ACTION;
      const detail = opt("detail");
      return { type: "run-workflow", workflowId, workflowName: s("workflowName") || workflowId, ...(detail ? { detail } : {}) };
    }
    case "run-ontology":
    case "create-daily":
    case "open-reminders":
    case "none":
      return { type: v.type };
    case "open-settings": {
      const section = opt("section");
      return { type: "open-settings", ...(section ? { section } : {}) };
    }
    case "open-note": {
      const relPath = s("relPath");
      return relPath ? { type: "open-note", root: s("root"), relPath } : NO_ACTION;
    }
    case "open-calendar": {
      const view = pick(["daily", "events"] as const, v.view);
      return { type: "open-calendar", ...(view ? { view } : {}) };
    }
    case "create-calendar-event": {
      const title = s("title");
      const startIso = s("startIso");
      const endIso = s("endIso");
      if (!title || !parses(startIso) || !parses(endIso) || Date.parse(endIso) <= Date.parse(startIso)) return NO_ACTION;
      const calendarName = opt("calendarName");
      const location = opt("location");
      const notes = opt("notes");
      return {
        type: "create-calendar-event",
        title,
        startIso,
        endIso,
        ...(typeof v.allDay === "boolean" ? { allDay: v.allDay } : {}),
        ...(calendarName ? { calendarName } : {}),
        ...(location ? { location } : {}),
        ...(notes ? { notes } : {}),
      };
    }
    case "apply-workspace-doc": {
      const content = typeof v.content === "string" ? v.content : "";
      if (!content.trim()) return NO_ACTION;
      return { type: "apply-workspace-doc", field: pick(["overview", "memo", "prd"] as const, v.field) ?? "overview", content };
    }
    case "add-team-member": {
      const name = s("name");
      return name ? { type: "add-team-member", name, role: s("role") } : NO_ACTION;
    }
    case "create-workflow": {
      const name = s("name");
      const diagram = typeof v.diagram === "string" ? v.diagram : "";
      if (!name || !diagram.trim()) return NO_ACTION;
      const detail = opt("detail");
      const tasks = items(v.tasks)
        .map((t) => {
          const title = trimmed(t.title);
          const d = trimmed(t.detail);
          return title ? { title, ...(d ? { detail: d } : {}) } : null;
        })
        .filter((t): t is { title: string; detail?: string } => t !== null);
      return { type: "create-workflow", name, diagram, ...(detail ? { detail } : {}), ...(tasks.length ? { tasks } : {}) };
    }
    case "connect": {
      const relPath = s("relPath");
      const targetLabel = s("targetLabel");
      if (!relPath || !targetLabel) return NO_ACTION;
      const targetRelPath = opt("targetRelPath");
      const reason = opt("reason");
      return { type: "connect", root: s("root"), relPath, targetLabel, ...(targetRelPath ? { targetRelPath } : {}), ...(reason ? { reason } : {}) };
    }
    case "convert-to-secret": {
      const relPath = s("relPath");
      if (!relPath) return NO_ACTION;
      const reason = opt("reason");
      return { type: "convert-to-secret", root: s("root"), relPath, ...(reason ? { reason } : {}) };
    }
    case "create-object": {
      const objectType = s("objectType");
      const title = s("title");
      if (!objectType || !title) return NO_ACTION;
      const summary = opt("summary");
      return {
        type: "create-object",
        objectType,
        title,
        primaryKey: s("primaryKey") || title,
        ...(summary ? { summary } : {}),
        props: isObject(v.props) ? { ...v.props } : {},
      };
    }
    case "open-review":
      return { type: "open-review", subjectTitle: s("subjectTitle") };
    default:
      return NO_ACTION;
  }
}

// ---------------------------------------------------------------------------------------------
// the suggestion

export const STATUSES = ["new", "seen", "done", "dismissed"] as const;
export type InboxStatus = (typeof STATUSES)[number];

export interface InboxSuggestion {
  id: string;
  kind: InboxKind;
  title: string;
  detail: string;
  impact?: string;
  priority: number;
  status: InboxStatus;
  action: InboxAction;
  preview?: InboxPreview;
  diagram?: InboxDiagram;
  sources?: InboxSource[];
  brief?: InboxBrief;
  aiRunnable?: boolean;
  aiTask?: string;
  mergedFrom?: string[];
  routing?: InboxRouting;
  firstSeenAt?: string;
  createdAt: string;
  decidedAt?: number;
}

export const MERGED_FROM_LIMIT = 12;
export const AI_TASK_MAX = 2_000;

/** Unique non-blank ids, at most 12, without `own`. */
export function cleanIds(v: unknown, own?: string): string[] {
  if (!Array.isArray(v)) return [];
  const out: string[] = [];
  for (const x of v) {
    const id = trimmed(x);
    if (!id || id === own || out.includes(id)) continue;
    out.push(id);
    if (out.length >= MERGED_FROM_LIMIT) break;
  }
  return out;
}

/** One suggestion; null without an id or with an unknown kind. */
export function readSuggestion(v: Fields): InboxSuggestion | null {
  const id = trimmed(v.id);
  if (!id || !isInboxKind(v.kind)) return null;
  const str = (x: unknown) => (typeof x === "string" ? x : "");
  const out: InboxSuggestion = {
    id,
    kind: v.kind,
    title: str(v.title),
    detail: str(v.detail),
    priority: typeof v.priority === "number" && Number.isFinite(v.priority) ? v.priority : 0,
    status: pick(STATUSES, v.status) ?? "new",
    action: readAction(v.action),
    createdAt: str(v.createdAt),
  };
  const impact = trimmed(v.impact);
  if (impact) out.impact = impact;
  const preview = readPreview(v.preview);
  if (preview) out.preview = preview;
  const diagram = readDiagram(v.diagram);
  if (diagram) out.diagram = diagram;
  const sources = readSources(v.sources);
  if (sources) out.sources = sources;
  const brief = readBrief(v.brief);
  if (brief) out.brief = brief;
  if (typeof v.aiRunnable === "boolean") out.aiRunnable = v.aiRunnable;
  const aiTask = trimmed(v.aiTask);
  if (aiTask) out.aiTask = [...aiTask].slice(0, AI_TASK_MAX).join("");
  const merged = cleanIds(v.mergedFrom, id);
  if (merged.length) out.mergedFrom = merged;
  const routing = readRouting(v.routing);
  if (routing) out.routing = routing;
  const firstSeenAt = trimmed(v.firstSeenAt);
  if (firstSeenAt) out.firstSeenAt = firstSeenAt;
  if (typeof v.decidedAt === "number" && Number.isFinite(v.decidedAt)) out.decidedAt = v.decidedAt;
  return out;
}

export const INBOX_LIMIT = 100;

export interface InboxState {
  suggestions: InboxSuggestion[];
  lastRunAt: string | null;
}

export const emptyInbox = (): InboxState => ({ suggestions: [], lastRunAt: null });

/** The inbox of a stored or file value; an unreadable one is empty. */
export function coerceInbox(value: unknown): InboxState {
  if (!isObject(value)) return emptyInbox();
  const lastRunAt = typeof value.lastRunAt === "string" && value.lastRunAt.trim() ? value.lastRunAt : null;
  return { suggestions: readList(value.suggestions, readSuggestion).slice(0, INBOX_LIMIT), lastRunAt };
}

// ---------------------------------------------------------------------------------------------
// ids and concepts

export const HEURISTIC_IDS = ["due-reminders", "today-events", "ontology-index", "team-setup", "folder-cleanup", "empty-notes"] as const;

/** The inbox analysis's id of a model item. */
export const todayId = (date: string, kind: InboxKind, title: string) => `today:${date}:${kind}:${suggestionSlug(title)}`;

const OVERDUE_CONCEPT = "concept:overdue-reminders";

/** The concept a suggestion stands for: the two overdue cards share one, others go by their title's letters and digits. */
export function conceptKey(s: Pick<InboxSuggestion, "id" | "title">): string {
  if (s.id === "due-reminders" || s.id === "master:overdue") return OVERDUE_CONCEPT;
  const key = s.title
    .normalize("NFC")
    .toLowerCase()
    .replace(/[^\p{L}\p{N}]/gu, "");
  // an untitled card stands only for itself
  return key || `id:${s.id}`;
}

/** The first suggestion of each concept, in the given order. */
export function withoutConceptDuplicates<T extends Pick<InboxSuggestion, "id" | "title">>(list: readonly T[]): T[] {
  const seen = new Set<string>();
  return list.filter((s) => {
    const key = conceptKey(s);
    if (seen.has(key)) return false;
    seen.add(key);
    return true;
  });
}

export const byPriority = (a: InboxSuggestion, b: InboxSuggestion) =>
  b.priority - a.priority || (a.createdAt < b.createdAt ? 1 : a.createdAt > b.createdAt ? -1 : 0);
export const byNewest = (a: InboxSuggestion, b: InboxSuggestion) => (a.createdAt < b.createdAt ? 1 : a.createdAt > b.createdAt ? -1 : 0);
