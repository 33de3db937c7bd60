// The AI run log of a workspace: one entry per background AI job, newest first, kept on this
// device only ("orvane:ai-run-log:" + root) under a size budget counted as the web view charges it.
import { jsonStorage, writeTolerant } from "@/lib/client";
import { newId, type PathChange } from "@/lib/workspace";

import { type Fields, defined, isObject, readList, text } from "./codec";
import { followHref, isWebAddress } from "./paths";

export type RunGroup = "reasoning" | "assist" | "execution" | "extraction";

/** The kinds of run: label, filter group and the help shown in the run log. */
export const RUN_KINDS = {
  "master-cycle": { label: "마스터 추론", group: "reasoning", help: "마스터가 7분마다 워크스페이스를 살펴보고 다음 할 일을 정리합니다." },
  "inbox-run": { label: "받은함 분석", group: "reasoning", help: "최근 변경을 읽고 받은함에 올릴 제안을 만듭니다." },
  "focus-agenda": { label: "포커스 정리", group: "reasoning", help: "지금 집중할 항목을 골라 포커스 목록을 정리합니다." },
  "change-advisor": { label: "AI Advisor", group: "reasoning", help: "다른 기록과 어긋나는 변경을 찾아 코멘트를 남깁니다." },
  "work-trend": { label: "작업 추세 브리핑", group: "reasoning", help: "최근 작업의 흐름을 요약해 브리핑합니다." },
  "comment-answer": { label: "코멘트 답변", group: "assist", help: "문서 코멘트에 남긴 질문에 답합니다." },
  "capability-run": { label: "워크플로 자율 처리", group: "execution", help: "라우팅된 워크플로를 스스로 실행합니다." },
  "autorun-screen": { label: "자동실행 심사", group: "reasoning", help: "자동으로 실행해도 되는 항목인지 심사합니다." },
  "task-run": { label: "태스크 실행", group: "execution", help: "에이전트가 태스크를 실행합니다." },
  "goal-plan": { label: "목표 오케스트레이션", group: "execution", help: "목표를 태스크로 나누고 실행 순서를 정합니다." },
  "team-rec": { label: "팀 추천", group: "assist", help: "목표에 맞는 팀 구성을 추천합니다." },
  ontology: { label: "온톨로지 추출", group: "extraction", help: "문서에서 개체와 관계를 뽑아 그래프에 넣습니다." },
  "ontology-schema": { label: "오브젝트 스키마 추출", group: "extraction", help: "문서에서 오브젝트 타입과 속성을 뽑습니다." },
  "mindmap-refs": { label: "마인드맵 관련 항목", group: "assist", help: "마인드맵 토픽과 관련된 노트와 파일을 찾습니다." },
  "mindmap-review": { label: "마인드맵 노드 리뷰", group: "assist", help: "마인드맵 노드를 검토하고 보완점을 제안합니다." },
  review: { label: "AI 리뷰", group: "reasoning", help: "항목 하나를 AI가 검토합니다." },
  transcription: { label: "음성 전사", group: "assist", help: "녹음을 텍스트로 옮깁니다." },
  "link-digest": { label: "링크 다이제스트", group: "extraction", help: "모아 둔 링크를 읽고 요약합니다." },
  "reminder-research": { label: "리마인더 조사", group: "execution", help: "리마인더에 필요한 내용을 조사합니다." },
  "daily-note": { label: "데일리 노트", group: "execution", help: "오늘의 데일리 노트를 작성합니다." },
  scheduled: { label: "예약 실행", group: "execution", help: "예약된 작업을 정해진 시간에 실행합니다." },
  "workspace-analyze": { label: "워크스페이스 분석", group: "reasoning", help: "워크스페이스 전체를 분석합니다." },
  chat: { label: "AI 챗", group: "assist", help: "AI 챗 대화 한 번입니다." },
  other: { label: "기타", group: "assist", help: "그 밖의 AI 작업입니다." },
} as const satisfies Record<string, { label: string; group: RunGroup; help: string }>;

export type RunKind = keyof typeof RUN_KINDS;
export const RUN_KIND_IDS = Object.keys(RUN_KINDS) as RunKind[];
export const RUN_GROUPS: readonly RunGroup[] = ["reasoning", "execution", "extraction", "assist"];

export const RUN_STATUSES = ["running", "ok", "error", "skip"] as const;
export type RunStatus = (typeof RUN_STATUSES)[number];
export const RUN_STATUS_LABELS: Record<RunStatus, string> = { running: "실행 중", ok: "완료", error: "오류", skip: "변화 없음" };

const TRIGGERS = ["interval", "event", "mount", "user"] as const;
const ENGINES = ["llm", "heuristic", "cli", "mixed"] as const;
export const RESULT_SURFACES = ["doc", "url", "inbox", "ontology", "goal", "focus", "team", "content"] as const;
export type ResultSurface = (typeof RESULT_SURFACES)[number];

export interface AiRun {
  id: string;
  at: string;
  kind: RunKind;
  status: RunStatus;
  trigger?: (typeof TRIGGERS)[number];
  engine?: (typeof ENGINES)[number];
  agentId?: string;
  agentName?: string;
  title: string;
  detail?: string;
  durationMs?: number;
  counts?: Record<string, number>;
  error?: string;
  goalId?: string;
  taskId?: string;
  href?: string;
  hrefLabel?: string;
  resultSurface?: ResultSurface;
  content?: string;
}

export const RUN_LOG_CHANGED = "orvane:ai-run-log-changed";
export const runLogKey = (root: string) => `orvane:ai-run-log:${root}`;

function readCounts(v: unknown): Record<string, number> | undefined {
  if (!isObject(v)) return undefined;
  const out: Record<string, number> = {};
  for (const [k, n] of Object.entries(v)) if (typeof n === "number" && Number.isFinite(n)) out[k] = n;
  return Object.keys(out).length > 0 ? out : undefined;
}

function readRun(v: Fields): AiRun | null {
  const id = text(v.id);
  const kind = RUN_KIND_IDS.find((k) => k === v.kind);
  if (!id || !kind) return null;
  const pick = <T extends string>(list: readonly T[], x: unknown) => list.find((s) => s === x);
  return defined<AiRun>({
    id,
    at: typeof v.at === "string" ? v.at : "",
    kind,
    status: pick(RUN_STATUSES, v.status) ?? "ok",
    trigger: pick(TRIGGERS, v.trigger),
    engine: pick(ENGINES, v.engine),
    agentId: text(v.agentId),
    agentName: text(v.agentName),
    title: typeof v.title === "string" ? v.title : "",
    detail: text(v.detail),
    durationMs: typeof v.durationMs === "number" && Number.isFinite(v.durationMs) && v.durationMs >= 0 ? v.durationMs : undefined,
    counts: readCounts(v.counts),
    error: text(v.error),
    goalId: text(v.goalId),
    taskId: text(v.taskId),
    href: text(v.href),
    hrefLabel: text(v.hrefLabel),
    resultSurface: pick(RESULT_SURFACES, v.resultSurface),
    content: text(v.content),
  });
}

/** The runs of a log value (an object with `runs`, or the array itself). */
export function coerceRuns(value: unknown): AiRun[] {
  return readList(isObject(value) ? value.runs : value, readRun);
}

// The last text read or written of each log, with its runs: a record re-reads the stored log
// before it writes, and this spares parsing and repairing megabytes that did not change. The runs
// are frozen, as they are shared between the readers.
const lastRead = new Map<string, { text: string; runs: readonly AiRun[] }>();

export function readRuns(root: string): AiRun[] {
  if (!root) return [];
  const key = runLogKey(root);
  let text: string | null;
  try {
    text = localStorage.getItem(key);
  } catch {
    return [];
  }
  if (text == null) return [];
  const seen = lastRead.get(key);
  if (seen && seen.text === text) return [...seen.runs];
  let value: unknown = null;
  try {
    value = JSON.parse(text);
  } catch {
    value = null;
  }
  const runs = coerceRuns(value).map((r) => Object.freeze(r));
  lastRead.set(key, { text, runs });
  return [...runs];
}

// ---- settings ----

export const RUN_LOG_SETTINGS_KEY = "orvane:ai-run-log-settings";
export const RUN_LOG_SETTINGS_CHANGED = "orvane:ai-run-log-settings-changed";
export const RUN_LOG_SIZE_CHOICES = [1, 2, 5] as const;
/**
 * The most a run log may take, whatever the setting: local storage holds 5 MiB per origin for
 * every window and store together, so a larger log would leave the others no room.
 */
export const RUN_LOG_CAP_BYTES = 2 * 1_048_576;

export interface RunLogSettings {
  maxSizeMb: number;
}

export function normalizeRunLogSettings(value: unknown): RunLogSettings {
  const n = isObject(value) ? value.maxSizeMb : undefined;
  if (typeof n !== "number" || !Number.isFinite(n)) return { maxSizeMb: 2 };
  return { maxSizeMb: Math.min(50, Math.max(0.1, Math.round(n * 10) / 10)) };
}

export function readRunLogSettings(): RunLogSettings {
  return normalizeRunLogSettings(jsonStorage.get(RUN_LOG_SETTINGS_KEY));
}

export function writeRunLogSettings(settings: RunLogSettings): boolean {
  const ok = writeTolerant(RUN_LOG_SETTINGS_KEY, JSON.stringify(normalizeRunLogSettings(settings)));
  if (ok) window.dispatchEvent(new CustomEvent(RUN_LOG_SETTINGS_CHANGED));
  return ok;
}

/** The budget in bytes: the setting, held to the cap. */
export function runLogBudgetBytes(settings: RunLogSettings = readRunLogSettings()): number {
  return Math.min(settings.maxSizeMb * 1_048_576, RUN_LOG_CAP_BYTES);
}

// ---- budget ----

export const RUN_LIMIT = 10_000;

/** Whether a text holds a character beyond Latin-1 (the web view then keeps it two bytes a character). */
const wide = (s: string) => /[^\u0000-\u00ff]/.test(s);

/** The bytes the web view's local storage charges for a text. */
export function storedBytes(s: string): number {
  return wide(s) ? s.length * 2 : s.length;
}

const texts = new WeakMap<AiRun, { json: string; isWide: boolean }>();

/** A run's JSON text and whether it holds a character beyond Latin-1 (kept per run object). */
function runText(run: AiRun): { json: string; isWide: boolean } {
  let t = texts.get(run);
  if (!t) {
    const json = JSON.stringify(run);
    t = { json, isWide: wide(json) };
    texts.set(run, t);
  }
  return t;
}

/**
 * The newest runs that fit the budget, with the stored text of the kept list: at most 10,000,
 * then, from the newest, while the stored text (2 + each run's JSON and its comma) costs no more
 * than `budget` bytes; the newest run is always kept.
 */
function budgeted(runs: readonly AiRun[], budget: number): { kept: AiRun[]; text: string } {
  const list = runs.slice(0, RUN_LIMIT);
  const jsons: string[] = [];
  let chars = 2 + '{"runs":}'.length;
  let isWide = false;
  for (const run of list) {
    const { json, isWide: runWide } = runText(run);
    const nextChars = chars + json.length + 1;
    const nextWide: boolean = isWide || runWide;
    if (jsons.length > 0 && list.length > 1 && nextChars * (nextWide ? 2 : 1) > budget) break;
    chars = nextChars;
    isWide = nextWide;
    jsons.push(json);
  }
  return { kept: list.slice(0, jsons.length), text: `{"runs":[${jsons.join(",")}]}` };
}

export function applyBudget(runs: readonly AiRun[], budget: number): AiRun[] {
  return budgeted(runs, budget).kept;
}

function writeRuns(root: string, runs: readonly AiRun[]): boolean {
  if (!root) return false;
  const { kept, text } = budgeted(runs, runLogBudgetBytes());
  if (!writeTolerant(runLogKey(root), text)) return false;
  lastRead.set(runLogKey(root), { text, runs: kept.map((r) => Object.freeze(r)) });
  window.dispatchEvent(new CustomEvent(RUN_LOG_CHANGED, { detail: { root } }));
  return true;
}

export type NewRun = Omit<AiRun, "id" | "at" | "status" | "title"> & { status?: RunStatus; title?: string; at?: string };

/** Records a finished or one-shot run first; answers its id, "" on any failure (never throws). */
export function recordRun(root: string, input: NewRun, now: Date = new Date()): string {
  try {
    if (!root) return "";
    const run = readRun({ ...input, id: newId("run-"), at: input.at ?? now.toISOString() } as unknown as Fields);
    if (!run) return "";
    return writeRuns(root, [run, ...readRuns(root).filter((r) => r.id !== run.id)]) ? run.id : "";
  } catch {
    return "";
  }
}

/** Records a run as "running"; answers its id ("" on failure). */
export function startRun(root: string, input: Omit<NewRun, "status">, now: Date = new Date()): string {
  return recordRun(root, { ...input, status: "running" }, now);
}

export type RunPatch = Partial<
  Pick<AiRun, "status" | "detail" | "counts" | "error" | "href" | "hrefLabel" | "agentName" | "resultSurface" | "content">
>;

/** Finishes a run: the patch, and `durationMs` from its start (none when `at` cannot be read). */
export function finishRun(root: string, id: string, patch: RunPatch, now: number = Date.now()): boolean {
  try {
    const runs = readRuns(root);
    const i = runs.findIndex((r) => r.id === id);
    if (i < 0) return false;
    const started = Date.parse(runs[i].at);
    const next = readRun({
      ...runs[i],
      ...patch,
      status: patch.status ?? "ok",
      durationMs: Number.isFinite(started) ? Math.max(0, now - started) : undefined,
    } as unknown as Fields);
    if (!next) return false;
    runs[i] = next;
    return writeRuns(root, runs);
  } catch {
    return false;
  }
}

/** The size the stored log takes, in the bytes local storage charges. */
export function runLogSizeBytes(root: string): number {
  try {
    const s = localStorage.getItem(runLogKey(root));
    return s == null ? 0 : storedBytes(s);
  } catch {
    return 0;
  }
}

export function clearRuns(root: string): boolean {
  return writeRuns(root, []);
}

/** Keeps the first (newest) `n` runs. */
export function keepNewestRuns(root: string, n: number): boolean {
  if (!(n >= 0)) return false;
  return writeRuns(root, readRuns(root).slice(0, Math.floor(n)));
}

/** Drops the runs that started more than `days` days ago (`days` > 0); runs with an unreadable start stay. */
export function deleteRunsOlderThanDays(root: string, days: number, now: number = Date.now()): boolean {
  if (!(days > 0)) return false;
  const limit = now - days * 24 * 60 * 60 * 1000;
  const runs = readRuns(root);
  const kept = runs.filter((r) => {
    const at = Date.parse(r.at);
    return !Number.isFinite(at) || at >= limit;
  });
  return kept.length !== runs.length && writeRuns(root, kept);
}

/** Writes the log again under the current budget (after the setting changed). */
export function reapplyRunBudget(root: string): boolean {
  return writeRuns(root, readRuns(root));
}

/** A run's result link after a rename or move. */
export function followRunDocs(root: string, change: PathChange): boolean {
  let changed = false;
  const runs = readRuns(root).map((r) => {
    const href = followHref(r.href, change, root);
    if (href == null) return r;
    changed = true;
    return { ...r, href };
  });
  return changed && writeRuns(root, runs);
}

// ---- what the screen shows of a run ----

export type RunTarget =
  | { type: "view"; view: "inbox" | "ontology" | "focus" | "team" }
  | { type: "goal"; goalId: string }
  | { type: "content"; content: string }
  | { type: "url"; url: string }
  | { type: "doc"; path: string; label: string }
  | null;

const lastComponent = (p: string) => p.replace(/\/+$/, "").split("/").pop() ?? p;

function linkTarget(run: AiRun): RunTarget {
  if (!run.href) return null;
  if (isWebAddress(run.href)) return { type: "url", url: run.href };
  return { type: "doc", path: run.href, label: run.hrefLabel ?? lastComponent(run.href) };
}

/** Where the button that opens a run's result leads, or null when it leads nowhere. */
export function runResultTarget(run: AiRun): RunTarget {
  switch (run.resultSurface) {
    case "inbox":
    case "ontology":
    case "focus":
    case "team":
      return { type: "view", view: run.resultSurface };
    case "goal":
      return run.goalId ? { type: "goal", goalId: run.goalId } : linkTarget(run);
    case "content":
      return run.content ? { type: "content", content: run.content } : linkTarget(run);
    case "url":
      return run.href ? { type: "url", url: run.href } : null;
    case "doc":
      return run.href ? { type: "doc", path: run.href, label: run.hrefLabel ?? lastComponent(run.href) } : null;
  }
  return linkTarget(run) ?? (run.goalId ? { type: "goal", goalId: run.goalId } : run.content ? { type: "content", content: run.content } : null);
}

export const COUNT_LABELS: Record<string, string> = {
  docs: "문서",
  objects: "객체",
  activities: "활동",
  relations: "관계",
  objectTypes: "오브젝트 타입",
  properties: "속성",
  links: "링크",
  suggestions: "제안",
  produced: "생성",
  surfaced: "노출",
  applied: "반영",
  recommendations: "제안",
  candidates: "후보",
  added: "추가",
  changed: "변경",
  done: "완료",
  total: "전체",
  failed: "실패",
  gaps: "보완점",
  screened: "심사",
  mine: "실행 대상",
  held: "보류",
  tasks: "태스크",
  questions: "질문",
  insights: "인사이트",
  actions: "액션",
  advice: "조언",
  weakEvidence: "근거부족",
  resolvedCandidates: "해결 후보",
  judges: "판단기",
};

const COUNT_ORDER = [
  "recommendations",
  "suggestions",
  "surfaced",
  "added",
  "objects",
  "relations",
  "activities",
  "objectTypes",
  "properties",
  "links",
  "advice",
  "insights",
  "actions",
  "tasks",
  "questions",
  "gaps",
  "changed",
  "screened",
  "done",
  "docs",
];

/** The count shown beside a run ("제안 3"): the first positive one in the fixed order; "" for none. */
export function runCountLabel(run: Pick<AiRun, "counts">): string {
  for (const name of COUNT_ORDER) {
    const n = run.counts?.[name];
    if (typeof n === "number" && n > 0) return `${COUNT_LABELS[name]} ${n}`;
  }
  return "";
}
