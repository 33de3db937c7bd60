// The inbox analysis: the fixed cards of the workspace snapshot plus one language-model pass (an
// API profile; CLI profiles are not used for it) whose items are post-processed, checked by the
// quality gate and passed by the adversarial verifier before they join the inbox. Reminders,
// events, note titles and excerpts are outside text and go into the prompt as data.
import { isCliProvider, isUsableProfile, type ModelCallSettings } from "@/lib/ai";
import type { CalendarEvent } from "@/lib/calendar";
import type { Reminder } from "@/lib/reminders";

import { isObject } from "../codec";
import {
  DATA_RULE,
  adversarialVerify,
  askHub,
  capabilitiesBlock,
  clip,
  currentModel,
  dataBlock,
  gateWorkspaceContext,
  ontologyContextText,
  ontologyKeywords,
  passOwnershipGate,
  readJsonArray,
  resolveRouting,
  stickyFocusBlock,
  stickyFocusRule,
  stickyFocusTerms,
  type Capabilities,
  type HubModel,
} from "../master";
import { qualityGate, type GateReason } from "./gate";
import { heuristicSuggestions } from "./heuristics";
import {
  cleanIds,
  cutText,
  localDate,
  localIsoStamp,
  readAction,
  readBrief,
  readDiagram,
  readPreview,
  readSources,
  todayId,
  type InboxAction,
  type InboxKind,
  type InboxSuggestion,
} from "./model";
import type { InboxSnapshot } from "./snapshot";

export const ANALYSIS_MAX_TOKENS = 2_600;
export const ANALYSIS_INPUT_CHARS = 18_000;
export const ANALYSIS_ITEMS = 8;

export const MODEL_KINDS = ["doc-improve", "reminder-improve", "connection", "schedule", "consistency", "today-todo"] as const;
export type ModelKind = (typeof MODEL_KINDS)[number];
export const BASE_PRIORITY: Record<ModelKind, number> = {
  consistency: 75,
  "reminder-improve": 65,
  schedule: 62,
  connection: 61,
  "doc-improve": 60,
  "today-todo": 60,
};

const ALLOWED_ACTIONS = new Set(["add-todo", "create-calendar-event", "update-reminder", "connect", "open-note", "run-task", "run-workflow", "none"]);

export const ANALYSIS_SYSTEM = [
  "당신은 워크스페이스의 마스터 에이전트예요. 주어진 자료만 보고 사용자가 지금 하면 좋은 일을 최대 8개 제안하세요.",
  'JSON 배열 하나만 답하세요. 각 항목: {"kind", "title", "detail", "priority": "low"|"medium"|"high", "action", "diagram", "brief", "preview", "sources", "mergeOf", "routing"}.',
  'kind는 다음 여섯 가지 중 하나예요: "doc-improve"(노트·마인드맵 내용 보완), "reminder-improve"(미리알림 항목 다듬기), "connection"(항목 간 연결), "schedule"(문서·할 일에서 찾은 일정), "consistency"(문서·할 일·일정 불일치), "today-todo"(오늘의 할 일).',
  'action.type은 "add-todo" {title, dueIso?, priority?}, "create-calendar-event" {title, startIso, endIso, allDay?, calendarName?, location?, notes?}, "update-reminder" {id, title?, dueIso?, notes?}, "connect" {root, relPath, targetLabel, targetRelPath?, reason?}, "open-note" {root, relPath}, "run-task" {title, detail?, agentName?}, "run-workflow" {workflowId}, "none" 중 하나예요.',
  "모든 제안에는 근거가 있어야 해요: sources에 실제 근거 항목 {kind, label, detail?, relPath?}을 넣고, brief에 {subject, owner, counterpart?, items: [{label, subject?, counterpart?, owner?}]}를 채우세요.",
  "주어진 id와 경로만 그대로 쓰고, 없는 경로나 id를 지어내지 마세요. 이미 있는 제안과 같은 내용이면 mergeOf에 그 id를 넣으세요.",
  "숫자를 세는 제안(예: 3건)은 그 항목을 sources와 brief.items에 모두 나열하세요.",
  DATA_RULE,
].join("\n");

// ---------------------------------------------------------------------------------------------
// the prompt

export interface AnalysisInput {
  now: number;
  snapshot: InboxSnapshot;
  /** The upcoming events that passed the ownership gate. */
  events: readonly CalendarEvent[];
  /** The pending suggestions the model may merge into. */
  existing: readonly InboxSuggestion[];
  ontologyText?: string;
  stickyBlock?: string;
}

export const clockText = (iso: string | undefined) => {
  if (!iso) return "";
  const t = Date.parse(iso);
  return Number.isFinite(t) ? localIsoStamp(t).slice(0, 16).replace("T", " ") : iso;
};

export const isOverdue = (r: Reminder, now: number) => !!r.dueIso && Date.parse(r.dueIso) < now;

const DAY_ONLY = /^\d{4}-\d{2}-\d{2}$/;

function eventDay(e: CalendarEvent): string {
  if (DAY_ONLY.test(e.startIso)) return e.startIso;
  const t = Date.parse(e.startIso);
  return Number.isFinite(t) ? localDate(t) : e.startIso.slice(0, 10);
}

/** Whether an event falls on the local day of `now` (an all-day or multi-day one spanning it counts). */
export function isToday(e: CalendarEvent, now: number): boolean {
  const today = localDate(now);
  if (DAY_ONLY.test(e.startIso)) {
    // all-day events come as local days, the end day exclusive
    const end = DAY_ONLY.test(e.endIso) ? e.endIso : e.startIso;
    return e.startIso === today || (e.startIso <= today && today < end);
  }
  const start = Date.parse(e.startIso);
  const end = Date.parse(e.endIso);
  if (!Number.isFinite(start)) return e.startIso.slice(0, 10) === today;
  if (localDate(start) === today) return true;
  return Number.isFinite(end) && start <= now && end > now;
}

const section = (title: string, lines: readonly string[]) => (lines.length ? `${title}\n${lines.join("\n")}` : "");

/** The user message of the analysis, cut to 18,000 characters. */
export function analysisPrompt(input: AnalysisInput): string {
  const { snapshot: s, now } = input;
  const notes = s.notes ?? [];
  const reminders = s.dueReminders.slice(0, 15).map((r) => {
    const flags = [isOverdue(r, now) ? "지남" : "", r.priority ? `우선순위 ${r.priority}` : ""].filter(Boolean).join(", ");
    const memo = r.notes?.trim() ? ` 메모: ${cutText(r.notes, 200)}` : "";
    return `- [id:${r.id}] ${r.title}${r.dueIso ? ` (기한 ${clockText(r.dueIso)})` : ""}${flags ? ` [${flags}]` : ""}${memo}`;
  });
  const events = input.events.slice(0, 15).map((e) => {
    const parts = [
      `시작 ${e.allDay ? eventDay(e) : clockText(e.startIso)}`,
      e.endIso ? `종료 ${e.allDay ? e.endIso.slice(0, 10) : clockText(e.endIso)}` : "",
      e.allDay ? "하루 종일" : "",
      e.calendarName ? `캘린더 ${e.calendarName}` : "",
      isToday(e, now) ? "오늘" : "",
    ].filter(Boolean);
    return `- [id:${e.id}] ${e.title} (${parts.join(" · ")})`;
  });
  const todos = s.openTodos.slice(0, 20);
  const excerpts = s.excerpts.slice(0, 10).map((x) => `### [${x.kind}] ${x.title} (${x.relPath}; root=${x.root})\n${x.text.slice(0, 700)}`);
  const pending = input.existing.slice(0, 30).map((x) => `- [${x.id}] ${x.title} (최초: ${(x.firstSeenAt || x.createdAt).slice(0, 10)})`);
  const data = (label: string, body: string) => (body ? dataBlock(label, body) : "");
  const parts = [
    `현재 시각: ${localIsoStamp(now)}`,
    s.root ? `워크스페이스 루트: ${s.root}` : "",
    `워크스페이스: ${s.workspaceName} (노트 ${s.noteCount}개)`,
    input.stickyBlock ?? "",
    data(
      "최근 노트",
      section(
        "최근 노트:",
        notes.slice(0, 12).map((n) => `- ${n.title}`),
      ),
    ),
    data(
      "노트 제목",
      section(
        "노트 제목:",
        notes.slice(0, 30).map((n) => `- ${n.title} (${n.relPath})`),
      ),
    ),
    data("문서 발췌", section("문서 발췌:", excerpts)),
    data("미리알림", section("미리알림:", reminders)),
    todos.length
      ? data(
          "진행 중 할 일",
          section(
            "진행 중 할 일:",
            todos.map((t) => `- ${t}`),
          ),
        )
      : "진행 중 할 일: 없음",
    data("일정", section("다가오는 일정:", events)),
    input.ontologyText ?? "",
    section("이미 있는 제안:", pending),
    capabilitiesBlock(s.capabilities),
  ].filter((p) => p.trim() !== "");
  return clip(parts.join("\n\n"), ANALYSIS_INPUT_CHARS);
}

// ---------------------------------------------------------------------------------------------
// post-processing

export interface PostContext {
  now: number;
  root: string;
  roots: readonly string[];
  /** The note paths of the workspace; null when the list is not known. */
  notes: ReadonlySet<string> | null;
  reminders: readonly Reminder[];
  events: readonly CalendarEvent[];
  workflows: ReadonlySet<string>;
  capabilities: Capabilities;
  /** The ids of the pending suggestions listed in the prompt. */
  existingIds: ReadonlySet<string>;
}

const normTitle = (t: string) => t.toLowerCase().replace(/[\s·:()[\]{}\-_/.,]/g, "");
const fileName = (relPath: string) => relPath.split("/").pop()!.replace(/\.md$/i, "");

/** The action after the kind's check, or null when the item is to be dropped. */
function checkAction(
  kind: ModelKind,
  raw: InboxAction,
  title: string,
  priority: "low" | "medium" | "high" | undefined,
  ctx: PostContext,
): InboxAction | null {
  const checked = passes(kind, raw, ctx);
  if (checked) return checked;
  if (kind === "connection" || kind === "schedule") return null;
  if (kind === "consistency") return { type: "none" };
  return { type: "add-todo", title, ...(priority ? { priority } : {}) };
}

function passes(kind: ModelKind, a: InboxAction, ctx: PostContext): InboxAction | null {
  if (!ALLOWED_ACTIONS.has(a.type)) return null;
  if (kind === "schedule") {
    if (a.type === "add-todo") return a.dueIso && Date.parse(a.dueIso) > ctx.now ? a : null;
    if (a.type === "create-calendar-event") return Date.parse(a.endIso) > ctx.now ? a : null;
    return null;
  }
  switch (a.type) {
    case "update-reminder":
      return ctx.reminders.some((r) => r.id === a.id) ? a : null;
    case "connect":
    case "open-note": {
      const root = ctx.roots.includes(a.root) ? a.root : ctx.root;
      if (ctx.notes && !ctx.notes.has(a.relPath)) return null;
      if (a.type === "open-note") return { ...a, root };
      const { targetRelPath, ...rest } = a;
      return { ...rest, root, ...(targetRelPath && ctx.notes?.has(targetRelPath) ? { targetRelPath } : {}) };
    }
    case "run-workflow":
      return ctx.workflows.has(a.workflowId) ? a : null;
    case "none":
      return kind === "consistency" ? a : null;
    default:
      return a;
  }
}

/** The local date a schedule item falls on. */
function scheduleDay(a: InboxAction): string | null {
  const iso = a.type === "add-todo" ? a.dueIso : a.type === "create-calendar-event" ? a.startIso : undefined;
  const t = iso ? Date.parse(iso) : NaN;
  return Number.isFinite(t) ? localDate(t) : null;
}

function duplicatesSchedule(title: string, action: InboxAction, ctx: PostContext): boolean {
  const day = scheduleDay(action);
  if (!day) return false;
  const key = normTitle(title);
  const sameDay = (iso: string | undefined) => {
    const t = iso ? Date.parse(iso) : NaN;
    return Number.isFinite(t) && localDate(t) === day;
  };
  return (
    ctx.events.some((e) => normTitle(e.title) === key && eventDay(e) === day) ||
    ctx.reminders.some((r) => normTitle(r.title) === key && sameDay(r.dueIso))
  );
}

/** The model's items as suggestions: ids, priorities, checked actions, diagrams, sources and merges. */
export function postProcess(items: readonly unknown[], ctx: PostContext): InboxSuggestion[] {
  const date = localDate(ctx.now);
  const createdAt = new Date(ctx.now).toISOString();
  const ids = new Set<string>();
  const out: InboxSuggestion[] = [];
  for (const raw of items.slice(0, ANALYSIS_ITEMS)) {
    if (!isObject(raw)) continue;
    const title = cutText(raw.title, 200);
    if (!title) continue;
    const kind: ModelKind = (MODEL_KINDS as readonly unknown[]).includes(raw.kind) ? (raw.kind as ModelKind) : "today-todo";
    const id = todayId(date, kind as InboxKind, title);
    if (ids.has(id)) continue;
    const level = raw.priority === "high" || raw.priority === "low" || raw.priority === "medium" ? raw.priority : undefined;
    const priority = BASE_PRIORITY[kind] + (level === "high" ? 5 : level === "low" ? -5 : 0);
    const action = checkAction(kind, readAction(raw.action), title, level, ctx);
    if (!action) continue;
    if (kind === "connection" && action.type !== "connect") continue;
    if (kind === "schedule" && duplicatesSchedule(title, action, ctx)) continue;
    ids.add(id);
    let diagram = readDiagram(raw.diagram);
    if (!diagram && action.type === "connect")
      diagram = {
        type: "link-map",
        source: { kind: "note", label: fileName(action.relPath) },
        targets: [{ kind: "note", label: action.targetLabel.slice(0, 120) }],
      };
    else if (!diagram && action.type === "add-todo" && action.dueIso)
      diagram = { type: "timeline", items: [{ label: title.slice(0, 120), when: clockText(action.dueIso).slice(0, 60), proposed: true }] };
    const sources = readSources(raw.sources)?.map((s) => {
      if (!s.relPath || !ctx.notes || ctx.notes.has(s.relPath)) return s;
      const { relPath: _gone, ...rest } = s;
      return rest;
    });
    const merged = cleanIds(raw.mergeOf, id).filter((m) => ctx.existingIds.has(m));
    const brief = readBrief(raw.brief);
    const preview = readPreview(raw.preview);
    const routing = resolveRouting(raw.routing, ctx.capabilities);
    out.push({
      id,
      kind,
      title,
      detail: typeof raw.detail === "string" ? raw.detail.trim() : "",
      priority,
      status: "new",
      action,
      createdAt,
      ...(preview ? { preview } : {}),
      ...(diagram ? { diagram } : {}),
      ...(sources?.length ? { sources } : {}),
      ...(brief ? { brief } : {}),
      ...(merged.length ? { mergedFrom: merged } : {}),
      ...(routing ? { routing } : {}),
    });
  }
  return out;
}

/** The items the gate passes, and why each other was dropped. */
export function gateAll(items: readonly InboxSuggestion[]): { passed: InboxSuggestion[]; dropped: Array<{ id: string; reason: GateReason }> } {
  const passed: InboxSuggestion[] = [];
  const dropped: Array<{ id: string; reason: GateReason }> = [];
  for (const s of items) {
    const reason = qualityGate(s);
    if (reason) dropped.push({ id: s.id, reason });
    else passed.push(s);
  }
  return { passed, dropped };
}

// ---------------------------------------------------------------------------------------------
// the whole analysis (without storing)

export interface AnalysisOptions {
  settings: ModelCallSettings | null;
  now?: number;
  model?: HubModel;
  /** The graph's figures; undefined when the graph is not available. */
  ontology?: { objects: number; pendingDocs?: number; analysedDocs?: number } | null;
  existing?: readonly InboxSuggestion[];
}

export interface AnalysisResult {
  heuristics: InboxSuggestion[];
  model: InboxSuggestion[];
  /** Whether a model pass was made. */
  usedModel: boolean;
}

/** Whether the settings name a language model the analysis may use (an API or local profile, not a CLI). */
export const analysisModelUsable = (settings: ModelCallSettings | null): settings is ModelCallSettings =>
  !!settings?.provider && !isCliProvider(settings.provider) && isUsableProfile(settings);

/** The snapshot's upcoming events (15) that the ownership gate judges the user's own. */
export async function gatedEvents(snapshot: InboxSnapshot, settings: ModelCallSettings | null, model: HubModel) {
  const context = gateWorkspaceContext({
    overview: snapshot.overview,
    recentTitles: (snapshot.notes ?? []).slice(0, 8).map((n) => n.title),
    noteTitles: (snapshot.notes ?? []).slice(0, 20).map((n) => n.title),
  });
  const gated = await passOwnershipGate(
    settings,
    snapshot.upcomingEvents.slice(0, 15).map((e) => ({
      ref: e.id,
      kind: "event",
      title: e.title,
      detail: [e.calendarName, e.location].filter(Boolean).join(" · ") || undefined,
      workspace: snapshot.workspaceName,
      workspaceContext: context,
      event: e,
    })),
    model,
  );
  return gated.map((g) => g.event);
}

/** Steps 2 to 5: the events through the ownership gate, the fixed cards, and the checked model pass. */
export async function analyze(snapshot: InboxSnapshot, options: AnalysisOptions): Promise<AnalysisResult> {
  const now = options.now ?? Date.now();
  const model = options.model ?? currentModel();
  const settings = options.settings;
  const events = await gatedEvents(snapshot, settings, model);
  const heuristics = heuristicSuggestions(
    {
      noteCount: snapshot.noteCount,
      rootNoteCount: snapshot.rootNoteCount,
      folderCount: snapshot.folderCount,
      emptyNoteCount: snapshot.emptyNoteCount,
      hasTeam: snapshot.hasTeam,
      overdue: snapshot.dueReminders.filter((r) => isOverdue(r, now)),
      eventsToday: events.filter((e) => isToday(e, now)),
      ...(options.ontology
        ? { ontologyObjects: options.ontology.objects, pendingDocs: options.ontology.pendingDocs, analysedDocs: options.ontology.analysedDocs }
        : {}),
    },
    now,
  );
  if (!analysisModelUsable(settings)) return { heuristics, model: [], usedModel: false };
  const existing = options.existing ?? [];
  const terms = ontologyKeywords([
    ...snapshot.openTodos.slice(0, 20),
    ...snapshot.dueReminders.slice(0, 15).map((r) => r.title),
    ...events.slice(0, 15).map((e) => e.title),
    ...(snapshot.notes ?? []).slice(0, 12).map((n) => n.title),
    ...stickyFocusTerms(ontologyKeywords),
  ]);
  const ontologyText = await ontologyContextText(snapshot.root, { terms, kindHint: "agenda" });
  const user = analysisPrompt({ now, snapshot, events, existing, ontologyText, stickyBlock: stickyFocusBlock() });
  const system = [ANALYSIS_SYSTEM, stickyFocusRule()].filter(Boolean).join("\n");
  let answer: string;
  try {
    answer = await askHub(settings, { system, user, maxTokens: ANALYSIS_MAX_TOKENS }, model);
  } catch {
    return { heuristics, model: [], usedModel: true };
  }
  const items = readJsonArray(answer);
  if (!items) return { heuristics, model: [], usedModel: true };
  const processed = postProcess(items, {
    now,
    root: snapshot.root,
    roots: snapshot.roots,
    notes: snapshot.notes ? new Set(snapshot.notes.map((n) => n.relPath)) : null,
    reminders: snapshot.dueReminders,
    events,
    workflows: new Set(snapshot.capabilities.workflows.map((w) => w.id)),
    capabilities: snapshot.capabilities,
    existingIds: new Set(existing.slice(0, 30).map((e) => e.id)),
  });
  const { passed } = gateAll(processed);
  if (passed.length === 0) return { heuristics, model: [], usedModel: true };
  const verified = await adversarialVerify(
    settings,
    passed.map((p) => ({ ref: p.id, title: p.title, detail: p.detail, sources: p.sources, preview: p.preview, brief: p.brief })),
    user,
    model,
  );
  return { heuristics, model: passed.filter((p) => verified.has(p.id)), usedModel: true };
}
