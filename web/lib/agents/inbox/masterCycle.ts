// The master agent's standing cycle: every seven minutes it looks at the workspace (to-dos, due
// reminders, today's events gated by ownership, documents, the ontology block) together with what
// it recalls, proposes at most six things to do now, and updates its memory. The heuristic part
// always runs; one API-profile model pass adds at most four checked, verified cards. Outside text
// goes into the prompt as data; a secret note never gives an excerpt (the snapshot leaves them out).
import type { CalendarEvent } from "@/lib/calendar";
import type { ModelCallSettings } from "@/lib/ai";

import { isObject } from "../codec";
import { finishRun, startRun } from "../runLog";
import {
  DATA_RULE,
  MEMORY_KINDS,
  adversarialVerify,
  askHub,
  capabilitiesBlock,
  clip,
  consolidateMemory,
  currentModel,
  cut,
  dataBlock,
  decayMemory,
  memoryText,
  ontologyContextText,
  ontologyKeywords,
  readMemory,
  readObjectOrNull,
  recallMemory,
  reinforceMemory,
  resolveRouting,
  stickyFocusBlock,
  stickyFocusRule,
  stickyFocusTerms,
  writeMemory,
  type Capabilities,
  type HubModel,
  type MemoryDraft,
  type MemoryItem,
  type MemoryKind,
} from "../master";
import { analysisModelUsable, clockText, gatedEvents, isOverdue, isToday } from "./analysis";
import { qualityGate } from "./gate";
import { heuristicSuggestions } from "./heuristics";
import { cutText, localDate, localIsoStamp, readBrief, readPreview, readSources, type InboxAction, type InboxSuggestion } from "./model";
import type { InboxSnapshot } from "./snapshot";

export const CYCLE_FIRST_MS = 8_000;
export const CYCLE_EVERY_MS = 420_000;
export const MASTER_MAX_TOKENS = 1_500;
export const CYCLE_RECOMMENDATIONS = 6;
export const MODEL_RECOMMENDATIONS = 4;
export const MODEL_DRAFTS = 6;
export const EVENT_MEMORY_MS = 86_400_000;

/** Texts the cycle writes itself: a recalled item that begins with one is never raised again as a card. */
export const AUTO_PREFIXES = ["기한 지난 할 일:", "오늘 일정:", "최근 작업:", "빈 노트 ", "루트에 정리되지 않은 노트 "];
const automatic = (text: string) => AUTO_PREFIXES.some((p) => text.startsWith(p));

/** A recommendation before it joins the inbox (a suggestion without its status and time). */
export type Recommendation = Omit<InboxSuggestion, "status" | "createdAt">;

export interface MasterOptions {
  enabled: boolean;
  memoryEnabled: boolean;
  compact: boolean;
  persona?: string;
}

export interface CycleInput {
  snapshot: InboxSnapshot;
  settings: ModelCallSettings | null;
  options: MasterOptions;
  now: number;
  model?: HubModel;
}

export interface CycleResult {
  recommendations: Recommendation[];
  signature: string;
}

// ---------------------------------------------------------------------------------------------
// text splitting

const MIN_TITLE = 8;
const CONNECTIVE = /(이고|라서|여서|어서|인데|는데|으며|하며|지만) /u;

/**
 * A memory's text as a card's title and detail: a text of at most 40 characters is the title;
 * else the title ends before the first bracket, after the first sentence end, after the first
 * Korean connective ending or before the first ", ", each refused when shorter than 8 characters.
 */
export function splitText(text: string): { title: string; detail: string } {
  const s = text.replace(/\s+/g, " ").trim();
  if ([...s].length <= 40) return { title: s, detail: "" };
  const tries: Array<() => { title: string; detail: string } | null> = [
    () => {
      const i = s.search(/[(（]/);
      if (i < 0) return null;
      return { title: s.slice(0, i), detail: s.slice(i + 1).replace(/[)）]\s*$/, "") };
    },
    () => {
      const m = /[.!?。](?=\s)/u.exec(s);
      return m ? { title: s.slice(0, m.index + 1), detail: s.slice(m.index + 1) } : null;
    },
    () => {
      const m = CONNECTIVE.exec(s);
      return m ? { title: s.slice(0, m.index + m[1].length), detail: s.slice(m.index + m[0].length) } : null;
    },
    () => {
      const i = s.indexOf(", ");
      return i < 0 ? null : { title: s.slice(0, i), detail: s.slice(i + 2) };
    },
  ];
  for (const attempt of tries) {
    const got = attempt();
    if (!got) continue;
    const title = got.title.trim();
    if ([...title].length < MIN_TITLE) continue;
    return { title, detail: got.detail.trim() };
  }
  return { title: cut(s, 40), detail: s };
}

// ---------------------------------------------------------------------------------------------
// the heuristic part

const normTitle = (t: string) => t.normalize("NFC").toLowerCase().replace(/\s+/g, " ").trim();
const fileStem = (relPath: string) => (relPath.split("/").pop() ?? relPath).replace(/\.md$/i, "");

export interface HeuristicPart {
  recommendations: Recommendation[];
  drafts: MemoryDraft[];
}

/** The recommendations and memory drafts that need no model. */
export function masterHeuristics(
  snapshot: InboxSnapshot,
  events: readonly CalendarEvent[],
  recalled: readonly MemoryItem[],
  now: number,
): HeuristicPart {
  const recs: Recommendation[] = [];
  const drafts: MemoryDraft[] = [];
  const overdue = snapshot.dueReminders.filter((r) => isOverdue(r, now));
  const today = events.filter((e) => isToday(e, now));
  // the inbox's own cards lend their sources and briefs
  const base = heuristicSuggestions(
    { noteCount: 0, rootNoteCount: 0, folderCount: 99, emptyNoteCount: 0, hasTeam: true, overdue, eventsToday: today },
    now,
  );
  const strip = ({ status: _s, createdAt: _c, ...rest }: InboxSuggestion): Recommendation => rest;
  if (overdue.length > 0) {
    const card = base.find((s) => s.id === "due-reminders")!;
    const titles = overdue.map((r) => r.title);
    const again = recalled.some((m) => m.sourceKind === "reminder" && (m.tags ?? []).some((t) => titles.includes(t)));
    const names = `${titles.slice(0, 3).join(", ")}${titles.length > 3 ? " 외" : ""}`;
    recs.push({
      ...strip(card),
      id: "master:overdue",
      title: `기한 지난 할 일 ${overdue.length}건`,
      detail: again
        ? `${names} — 이전 추론에서도 미뤄졌어요. 지금 처리하거나 일정을 다시 잡아보세요.`
        : `${names}. 오늘 처리하거나 일정을 다시 잡아보세요.`,
      priority: again ? 96 : 90,
    });
    for (const r of overdue.slice(0, 4))
      drafts.push({ kind: "observation", text: `기한 지난 할 일: ${r.title}`, tags: [r.title], sourceKind: "reminder", salience: 52 });
  }
  if (today.length > 0) {
    const card = base.find((s) => s.id === "today-events")!;
    recs.push({ ...strip(card), id: "master:today-events", title: `오늘 일정 ${today.length}건`, priority: 78 });
    for (const e of today.slice(0, 3))
      drafts.push({
        kind: "observation",
        text: `오늘 일정: ${e.title}`,
        sourceKind: "event",
        expiresAt: new Date(now + EVENT_MEMORY_MS).toISOString(),
      });
  }
  const notes = snapshot.notes ?? [];
  const noteAction = (m: MemoryItem): InboxAction | null => {
    if (m.sourceRef && m.sourceRef.toLowerCase().endsWith(".md")) return { type: "open-note", root: snapshot.root, relPath: m.sourceRef };
    const keys = [...(m.tags ?? []), m.text.slice(m.text.lastIndexOf(":") + 1)].map(normTitle).filter(Boolean);
    const note = notes.slice(0, 12).find((n) => keys.includes(normTitle(n.title)));
    return note ? { type: "open-note", root: snapshot.root, relPath: note.relPath } : null;
  };
  const commitments = recalled.filter((m) => m.kind === "commitment" && m.salience >= 40 && !automatic(m.text)).slice(0, 2);
  for (const m of commitments) {
    const open = m.sourceKind === "note" && m.sourceRef ? ({ type: "open-note", root: snapshot.root, relPath: m.sourceRef } as const) : null;
    const split = splitText(m.text);
    recs.push({
      id: `master:commit:${m.id}`,
      kind: "general",
      title: open ? `이어서: ${fileStem(open.relPath)}` : split.title,
      detail: open ? m.text : split.detail,
      priority: 64,
      action: open ?? { type: "none" },
    });
  }
  const insight = recalled.find((m) => m.kind === "insight" && m.salience >= 60 && !automatic(m.text));
  if (insight && recs.length < CYCLE_RECOMMENDATIONS) {
    const split = splitText(insight.text);
    const line =
      insight.reinforced >= 2
        ? `추론 ${insight.reinforced}회에 걸쳐 반복 관찰됐어요 (최근 ${localDate(Date.parse(insight.lastSeenAt))}).`
        : `${localDate(Date.parse(insight.createdAt))}에 관찰된 내용이에요.`;
    const action: InboxAction =
      insight.sourceKind === "note"
        ? (noteAction(insight) ?? { type: "none" })
        : insight.sourceKind === "reminder"
          ? { type: "open-reminders" }
          : { type: "none" };
    recs.push({
      id: `master:insight:${insight.id}`,
      kind: "general",
      title: split.title,
      detail: [split.detail, line].filter(Boolean).join(" "),
      priority: 50,
      action,
    });
  }
  const recent = notes[0];
  if (recent) drafts.push({ kind: "observation", text: `최근 작업: ${recent.title}`, sourceKind: "note", sourceRef: recent.relPath, salience: 34 });
  if (snapshot.emptyNoteCount >= 5)
    drafts.push({ kind: "observation", text: `빈 노트 ${snapshot.emptyNoteCount}개`, sourceKind: "agent", salience: 30 });
  if (snapshot.rootNoteCount >= 15 && snapshot.folderCount <= 2)
    drafts.push({ kind: "observation", text: `루트에 정리되지 않은 노트 ${snapshot.rootNoteCount}개`, sourceKind: "agent", salience: 32 });
  return { recommendations: byPriority(recs).slice(0, CYCLE_RECOMMENDATIONS), drafts };
}

const byPriority = <T extends { priority: number }>(list: readonly T[]): T[] => [...list].sort((a, b) => b.priority - a.priority);

// ---------------------------------------------------------------------------------------------
// the model part

export const MASTER_SYSTEM = [
  "당신은 이 워크스페이스의 마스터 에이전트예요. 워크스페이스의 최근 노트, 진행 중 할 일, 기한, 오늘 일정, 문서와 기억을 보고 사용자가 지금 하면 좋은 일을 골라 추천해요.",
  '답은 JSON 객체 하나만: {"recommendations": [...], "remember": {"short": [...], "long": [...]}}.',
  "recommendations는 최대 4개이고 각각 title(40자 이내), detail, impact(지금 하지 않으면 생기는 일), priority(0-100), brief {subject, owner, counterpart?, items?}, preview {purpose, targets, outputs}, sources(필수: 근거가 된 노트·할 일·일정 {kind, label, detail?, relPath?}), routing?, action?을 가져요.",
  "근거가 없는 추천, 이미 아는 것을 되풀이하는 추천, 남의 일을 사용자의 일처럼 말하는 추천은 하지 마세요. 경로와 id는 주어진 것만 쓰세요.",
  'action은 아래 실행 수단의 워크플로를 실행할 때만 {"type": "run-workflow", "workflowId": "..."}로 쓰고, 그 밖에는 쓰지 마세요.',
  'remember.short에는 이번에 관찰한 짧은 사실을, remember.long에는 오래 기억할 사실·선호·약속을 텍스트나 {"text", "kind": "fact"|"preference"|"commitment"|"insight"}로 쓰세요.',
  DATA_RULE,
].join("\n");

const section = (title: string, lines: readonly string[]) => (lines.length ? `${title}\n${lines.join("\n")}` : "");

/** The master prompt's user message. */
export function masterPrompt(input: {
  now: number;
  snapshot: InboxSnapshot;
  events: readonly CalendarEvent[];
  memory: string;
  ontologyText: string;
  stickyBlock: string;
}): string {
  const s = input.snapshot;
  const notes = s.notes ?? [];
  const reminders = s.dueReminders.slice(0, 15).map((r) => {
    const flags = [isOverdue(r, input.now) ? "지남" : "", r.priority ? `우선순위 ${r.priority}` : ""].filter(Boolean).join(", ");
    return `- ${r.title}${r.dueIso ? ` (기한 ${clockText(r.dueIso)})` : ""}${flags ? ` [${flags}]` : ""}`;
  });
  const events = input.events
    .slice(0, 15)
    .map((e) => `- ${e.title} (${e.allDay ? "하루 종일" : clockText(e.startIso)}${isToday(e, input.now) ? " · 오늘" : ""})`);
  const excerpts = s.excerpts.slice(0, 30).map((x) => `### [${x.kind}] ${x.title} (${x.relPath})\n${x.text}`);
  const data = [
    section(
      "최근 노트:",
      notes.slice(0, 12).map((n) => `- ${n.title}`),
    ),
    section(
      "노트 제목:",
      notes.slice(0, 30).map((n) => `- ${n.title}`),
    ),
    s.openTodos.length
      ? section(
          "진행 중 할 일:",
          s.openTodos.slice(0, 20).map((t) => `- ${t}`),
        )
      : "진행 중 할 일: 없음",
    section("기한 있는 할 일:", reminders),
    section("일정:", events),
    section("문서 발췌:", excerpts),
  ]
    .filter(Boolean)
    .join("\n\n");
  return [
    `현재 시각: ${localIsoStamp(input.now)}`,
    `워크스페이스: ${s.workspaceName} (노트 ${s.noteCount}개)`,
    input.stickyBlock,
    input.memory ? `[기억]\n${dataBlock("기억", input.memory)}` : "",
    dataBlock("워크스페이스 자료", data),
    input.ontologyText,
    capabilitiesBlock(s.capabilities),
  ]
    .filter((p) => p.trim() !== "")
    .join("\n\n");
}

export interface ModelPart {
  recommendations: Recommendation[];
  drafts: MemoryDraft[];
}

/** The model's answer as recommendations (four kept, checked) and memory drafts. */
export function readMasterAnswer(answer: string, capabilities: Capabilities): ModelPart {
  const value = readObjectOrNull(answer);
  if (!value) return { recommendations: [], drafts: [] };
  const workflows = new Set(capabilities.workflows.map((w) => w.id));
  const recommendations: Recommendation[] = [];
  for (const raw of Array.isArray(value.recommendations) ? value.recommendations : []) {
    if (recommendations.length >= MODEL_RECOMMENDATIONS) break;
    if (!isObject(raw)) continue;
    const title = cutText(raw.title, 200);
    if (!title) continue;
    const p = typeof raw.priority === "number" && Number.isFinite(raw.priority) ? Math.min(100, Math.max(0, Math.round(raw.priority))) : 50;
    const a = isObject(raw.action) ? raw.action : null;
    const workflowId = a && a.type === "run-workflow" && typeof a.workflowId === "string" ? a.workflowId.trim() : "";
    const workflow = workflowId && workflows.has(workflowId) ? capabilities.workflows.find((w) => w.id === workflowId) : undefined;
    const action: InboxAction = workflow ? { type: "run-workflow", workflowId: workflow.id, workflowName: workflow.name } : { type: "none" };
    const impact = cutText(raw.impact, 400);
    const preview = readPreview(raw.preview);
    const sources = readSources(raw.sources);
    const brief = readBrief(raw.brief);
    const routing = resolveRouting(raw.routing, capabilities);
    recommendations.push({
      id: `master:llm:${recommendations.length}`,
      kind: "general",
      title,
      detail: typeof raw.detail === "string" ? raw.detail.trim() : "",
      ...(impact ? { impact } : {}),
      priority: p,
      action,
      ...(preview ? { preview } : {}),
      ...(sources?.length ? { sources } : {}),
      ...(brief ? { brief } : {}),
      ...(routing ? { routing } : {}),
    });
  }
  const remember = isObject(value.remember) ? value.remember : {};
  const drafts: MemoryDraft[] = [];
  for (const t of (Array.isArray(remember.short) ? remember.short : []).slice(0, MODEL_DRAFTS))
    if (typeof t === "string" && t.trim()) drafts.push({ kind: "observation", scope: "short", text: t.trim(), sourceKind: "agent" });
  for (const e of (Array.isArray(remember.long) ? remember.long : []).slice(0, MODEL_DRAFTS)) {
    const text = typeof e === "string" ? e : isObject(e) && typeof e.text === "string" ? e.text : "";
    if (!text.trim()) continue;
    const kind: MemoryKind = isObject(e) && (MEMORY_KINDS as readonly unknown[]).includes(e.kind) ? (e.kind as MemoryKind) : "insight";
    drafts.push({ kind, scope: "long", text: text.trim(), sourceKind: "agent" });
  }
  return { recommendations, drafts };
}

// ---------------------------------------------------------------------------------------------
// one cycle

let cycling = new Set<string>();

/** Whether a cycle of the root runs in this window. */
export const isCycleRunning = (root: string) => cycling.has(root);

/** The recall keywords of a snapshot: 8 recent titles, 8 reminders, 8 events, 6 to-dos, de-duplicated. */
export function recallKeywords(snapshot: InboxSnapshot, events: readonly CalendarEvent[]): string[] {
  const texts = [
    ...(snapshot.notes ?? []).slice(0, 8).map((n) => n.title),
    ...snapshot.dueReminders.slice(0, 8).map((r) => r.title),
    ...events.slice(0, 8).map((e) => e.title),
    ...snapshot.openTodos.slice(0, 6),
  ];
  return [...new Set(texts.map((t) => t.trim()).filter(Boolean))];
}

/**
 * One master cycle of the snapshot's workspace (at most one at a time per root): the AI run
 * "master-cycle", the gated events, the recalled memory, the heuristic and model recommendations
 * (at most six), the memory's update. Answers null when skipped; a failure is recorded and passed on.
 */
export async function runCycle(input: CycleInput): Promise<CycleResult | null> {
  const { snapshot, settings, options, now } = input;
  const root = snapshot.root;
  if (!root || !options.enabled || cycling.has(root)) return null;
  cycling = new Set(cycling).add(root);
  const model = input.model ?? currentModel();
  const usable = analysisModelUsable(settings);
  const runId = startRun(
    root,
    {
      kind: "master-cycle",
      trigger: "interval",
      engine: usable ? "mixed" : "heuristic",
      agentId: "master",
      agentName: "마스터",
      title: "마스터 추론",
    },
    new Date(now),
  );
  try {
    const events = await gatedEvents(snapshot, settings, model);
    const terms = ontologyKeywords([
      ...snapshot.openTodos.slice(0, 20),
      ...snapshot.dueReminders.slice(0, 15).map((r) => r.title),
      ...events.slice(0, 15).map((e) => e.title),
      ...(snapshot.notes ?? []).slice(0, 12).map((n) => n.title),
      ...stickyFocusTerms(ontologyKeywords),
    ]);
    const ontologyText = usable ? await ontologyContextText(root, { terms, kindHint: "agenda" }) : "";
    const decayed = options.memoryEnabled ? decayMemory(readMemory(root, now), now) : null;
    const recalled = decayed ? recallMemory(decayed, { now, keywords: recallKeywords(snapshot, events), compact: options.compact }) : [];
    const heuristic = masterHeuristics(snapshot, events, recalled, now);
    let modelPart: ModelPart = { recommendations: [], drafts: [] };
    if (usable) {
      const memory = decayed ? memoryText(options.compact ? recalled : [...decayed.longTerm, ...decayed.shortTerm]) : "";
      const user = masterPrompt({ now, snapshot, events, memory, ontologyText, stickyBlock: stickyFocusBlock() });
      const persona = options.persona?.trim() ? `[이 워크스페이스의 마스터 에이전트 페르소나]\n${options.persona.trim()}` : "";
      const system = [MASTER_SYSTEM, stickyFocusRule(), persona].filter(Boolean).join("\n\n");
      try {
        const answer = await askHub(settings, { system, user: clip(user, 60_000), maxTokens: MASTER_MAX_TOKENS }, model);
        const read = readMasterAnswer(answer, snapshot.capabilities);
        const gatedRecs = read.recommendations.filter((r) => qualityGate(r) === null);
        const verified = gatedRecs.length
          ? await adversarialVerify(
              settings,
              gatedRecs.map((r) => ({ ref: r.id, title: r.title, detail: r.detail, sources: r.sources, preview: r.preview, brief: r.brief })),
              user,
              model,
            )
          : new Set<string>();
        modelPart = { recommendations: gatedRecs.filter((r) => verified.has(r.id)), drafts: read.drafts };
      } catch {
        modelPart = { recommendations: [], drafts: [] };
      }
    }
    const ids = new Set(heuristic.recommendations.map((r) => r.id));
    const recommendations = byPriority([...heuristic.recommendations, ...modelPart.recommendations.filter((r) => !ids.has(r.id))]).slice(
      0,
      CYCLE_RECOMMENDATIONS,
    );
    if (options.memoryEnabled) {
      const stored = decayMemory(readMemory(root, now), now);
      writeMemory(root, consolidateMemory(reinforceMemory(stored, [...heuristic.drafts, ...modelPart.drafts], now), now));
    }
    if (runId)
      finishRun(
        root,
        runId,
        recommendations.length
          ? { status: "ok", counts: { recommendations: recommendations.length }, resultSurface: "inbox", detail: usable ? "LLM 추론" : "휴리스틱" }
          : { status: "skip", counts: { recommendations: 0 }, detail: usable ? "LLM 추론" : "휴리스틱" },
      );
    return { recommendations, signature: recommendations.map((r) => r.id).join("|") };
  } catch (error) {
    if (runId) finishRun(root, runId, { status: "error", error: error instanceof Error ? error.message : String(error) });
    throw error;
  } finally {
    const next = new Set(cycling);
    next.delete(root);
    cycling = next;
  }
}
