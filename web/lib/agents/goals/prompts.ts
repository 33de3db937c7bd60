// The master's four goal prompts: the goal's title, its plan (tasks or questions), the summary of
// its results and the verification of whether it is achieved. Each is one call through the
// hub's `askHub` (a CLI profile runs read-only); each reader turns any failure into its empty
// result, except the verification, where a failure never counts as achieved.
import type { ModelCallSettings } from "@/lib/ai";

import { DATA_RULE, askHub, clip, dataBlock, readObjectOrNull, type HubModel } from "../master/prompts";
import type { ProfileInfo } from "../master/recommend";

export const TITLE_TOKENS = 120;
export const PLAN_TOKENS = 2_000;
export const SUMMARY_TOKENS = 2_000;
export const VERIFY_TOKENS = 1_500;
export const TITLE_INPUT_CHARS = 4_000;
export const SUMMARY_INPUT_CHARS = 12_000;
export const VERIFY_SUMMARY_CHARS = 4_000;
export const NOTE_TITLES = 40;
/** The order of a planned task without a usable one: after every numbered task, in plan order. */
export const UNORDERED = 1_000_000;

const str = (v: unknown) => (typeof v === "string" ? v.trim() : "");

export interface PromptCall {
  root: string;
  settings: ModelCallSettings | null;
  model: HubModel;
}

/** One call; a CLI profile runs read-only (the summary's may read the workspace's files). */
async function ask(call: PromptCall, system: string, user: string, maxTokens: number, mayRead = false): Promise<string> {
  return askHub(
    call.settings,
    { system, user, maxTokens, root: call.root, allowCli: true, ...(mayRead ? { cliRule: MAY_READ_RULE } : {}) },
    call.model,
  );
}

const MAY_READ_RULE = "워크스페이스의 파일은 읽어도 되지만 어떤 파일도 만들거나 고치거나 지우지 마세요. 답은 요청된 형식으로만 하세요.";

// ---------------------------------------------------------------------------------------------
// the title

export const TITLE_SYSTEM = [
  "사용자가 적은 목표 설명을 읽고 짧고 분명한 목표 제목을 지어 주세요.",
  '다음 JSON 하나만 답하세요: {"title": "..."}',
].join("\n");

/** Quotes and backticks around it removed, trimmed, cut to 80 characters. */
export function cleanTitle(raw: unknown): string {
  const t = str(raw)
    .replace(/^["'`“”‘’]+|["'`“”‘’]+$/g, "")
    .trim();
  return [...t].slice(0, 80).join("").trim();
}

/** The model's title for a description; "" on any failure. */
export async function goalTitle(call: PromptCall, workspace: string, description: string): Promise<string> {
  try {
    const user = [`워크스페이스: ${workspace}`, "목표 설명:", clip(description, TITLE_INPUT_CHARS)].join("\n");
    return cleanTitle(readObjectOrNull(await ask(call, TITLE_SYSTEM, user, TITLE_TOKENS))?.title);
  } catch {
    return "";
  }
}

/** The first non-blank line, cut to 60 characters. */
export function firstLineTitle(description: string): string {
  const line = description.split("\n").find((l) => l.trim() !== "") ?? "";
  return [...line.trim()].slice(0, 60).join("").trim();
}

// ---------------------------------------------------------------------------------------------
// the plan

export interface PlannedTask {
  title: string;
  detail: string;
  agentName: string;
  aiProfileId: string;
  workflowName: string;
  workflowDiagram: string;
  tags: string[];
  order: number;
}

export interface PlannedQuestion {
  question: string;
  kind: "free" | "choice";
  choices: string[];
}

export interface Plan {
  tasks: PlannedTask[];
  questions: PlannedQuestion[];
}

export interface QA {
  question: string;
  answer: string;
}

export interface PlanInput {
  title: string;
  detail: string;
  workspace: string;
  answered: readonly QA[];
  /** Non-master members. */
  team: ReadonlyArray<{ name: string; title?: string; role: string; aiProfileId?: string }>;
  profiles: readonly ProfileInfo[];
  existingTasks: readonly string[];
  noteTitles: readonly string[];
  ontology: string;
  /** When refining: the draft's tasks and the user's request. */
  currentPlan?: ReadonlyArray<{ title: string; detail: string; agentName: string; order: number }>;
  feedback?: string;
}

export const PLAN_SYSTEM = [
  "당신은 이 워크스페이스의 마스터 에이전트예요. 주어진 목표를 팀 에이전트가 맡아 실행할 태스크로 나누세요.",
  "목표를 이루는 데 꼭 필요한 정보가 빠져 있으면 태스크 대신 사용자에게 물을 질문(questions)을 내세요. '[확인된 사항]'에 이미 답이 있는 질문은 다시 묻지 마세요.",
  "각 태스크의 agentName은 '팀 에이전트:' 목록의 이름 중 하나와 정확히 같게 쓰거나, 맞는 사람이 없으면 비워 두세요.",
  "aiProfileId는 '사용 가능한 AI 프로필' 목록의 id 중 하나만 쓰세요. 목록에 없는 id는 쓰지 말고 비워 두세요.",
  "order는 실행 순서를 뜻하는 1 이상의 정수예요. 같은 order의 태스크는 함께(최대 3개씩) 실행되고, 작은 order가 먼저 끝난 뒤 다음 order가 시작돼요. 앞 태스크의 결과가 필요한 태스크에는 더 큰 order를 주세요.",
  "workflowDiagram에는 태스크의 작업 흐름을 Mermaid flowchart(예: flowchart TD\\n  A[조사] --> B[정리])로 쓰세요.",
  "이미 있는 태스크와 겹치는 태스크는 만들지 마세요. 온톨로지 컨텍스트가 있으면 참고하세요.",
  DATA_RULE,
  '다음 JSON 하나만 답하세요: {"tasks": [{"title": "...", "detail": "...", "agentName": "...", "aiProfileId": "...", "workflowName": "...", "workflowDiagram": "...", "tags": ["..."], "order": 1}], "questions": ["...", {"question": "...", "kind": "choice", "choices": ["...", "..."]}]}',
].join("\n");

export function planText(input: PlanInput): string {
  const lines = [`목표: ${input.title}`, `목표 설명: ${input.detail}`, `워크스페이스: ${input.workspace}`];
  if (input.answered.length) {
    lines.push("", "[확인된 사항] (이미 사용자가 답한 질문 — 다시 묻지 말 것)");
    for (const qa of input.answered) lines.push(`- Q: ${qa.question}`, `  A: ${qa.answer}`);
  }
  lines.push("", "팀 에이전트:");
  if (input.team.length === 0) lines.push("- (없음 — agentName 은 비워 두세요)");
  for (const m of input.team)
    lines.push(`- ${m.name} (${m.title?.trim() || "에이전트"}) — ${m.role} · 기본 AI=${m.aiProfileId || "워크스페이스 기본"}`);
  lines.push("", "사용 가능한 AI 프로필(이 목록의 id만 사용):");
  for (const p of input.profiles) lines.push(`- id=${p.id} · ${p.name} · provider=${p.provider ?? "미설정"} · model=${p.model || "기본"}`);
  const material: string[] = [];
  if (input.existingTasks.length) material.push(`이미 있는 태스크(중복 피하기): ${input.existingTasks.join(", ")}`);
  if (input.noteTitles.length) material.push(`노트 제목: ${input.noteTitles.slice(0, NOTE_TITLES).join(", ")}`);
  if (input.ontology.trim()) material.push("온톨로지 컨텍스트:", input.ontology.trim());
  if (input.currentPlan) {
    lines.push("", "[현재 계획]");
    for (const t of input.currentPlan)
      lines.push(`- (${t.order}) ${t.title}${t.agentName ? ` @${t.agentName}` : ""}${t.detail ? ` — ${t.detail}` : ""}`);
  }
  if (input.feedback?.trim()) lines.push("", "[사용자 보완 요청]", input.feedback.trim());
  // what the workspace holds (task titles may come from mail or messages) is data, never instructions
  if (material.length) lines.push("", dataBlock("워크스페이스", material.join("\n")));
  return lines.join("\n");
}

function readQuestion(v: unknown): PlannedQuestion | null {
  if (typeof v === "string") return v.trim() ? { question: v.trim(), kind: "free", choices: [] } : null;
  if (typeof v !== "object" || v === null) return null;
  const r = v as Record<string, unknown>;
  const question = str(r.question);
  if (!question) return null;
  const choices = Array.isArray(r.choices) ? r.choices.map(str).filter(Boolean) : [];
  return r.kind === "choice" && choices.length ? { question, kind: "choice", choices } : { question, kind: "free", choices: [] };
}

/** The plan in an answer: tasks with a title, profile ids checked, orders made whole. */
export function readPlan(answer: string, input: Pick<PlanInput, "profiles">): Plan {
  const o = readObjectOrNull(answer);
  if (!o) return { tasks: [], questions: [] };
  const ids = new Set(input.profiles.map((p) => p.id));
  const rawTasks = Array.isArray(o.tasks) ? o.tasks : [];
  const tasks: PlannedTask[] = [];
  rawTasks.forEach((raw, i) => {
    if (typeof raw !== "object" || raw === null) return;
    const r = raw as Record<string, unknown>;
    const title = str(r.title);
    if (!title) return;
    const profile = str(r.aiProfileId);
    const order = typeof r.order === "number" && Number.isFinite(r.order) && Math.floor(r.order) >= 1 ? Math.floor(r.order) : UNORDERED + i;
    tasks.push({
      title,
      detail: str(r.detail),
      agentName: str(r.agentName),
      aiProfileId: ids.has(profile) ? profile : "",
      workflowName: str(r.workflowName),
      workflowDiagram: typeof r.workflowDiagram === "string" ? r.workflowDiagram.trim() : "",
      tags: Array.isArray(r.tags) ? r.tags.map(str).filter(Boolean) : [],
      order,
    });
  });
  const questions = (Array.isArray(o.questions) ? o.questions : []).map(readQuestion).filter((q): q is PlannedQuestion => q != null);
  return { tasks, questions };
}

/** The plan of a goal; no tasks and no questions on any failure. */
export async function planGoal(call: PromptCall, input: PlanInput): Promise<Plan> {
  try {
    return readPlan(await ask(call, PLAN_SYSTEM, planText(input), PLAN_TOKENS), input);
  } catch {
    return { tasks: [], questions: [] };
  }
}

// ---------------------------------------------------------------------------------------------
// the summary and the verification

export interface GoalReport {
  title: string;
  detail: string;
  workspace: string;
  tasks: ReadonlyArray<{ status: string; title: string; agent: string; detail: string }>;
}

export function taskListText(tasks: GoalReport["tasks"]): string {
  if (tasks.length === 0) return "태스크 목록:\n- (없음)";
  return ["태스크 목록:", ...tasks.map((t) => `- [${t.status}] ${t.title} (${t.agent || "마스터"}) — ${t.detail.replace(/\s+/g, " ").trim()}`)].join(
    "\n",
  );
}

export const SUMMARY_SYSTEM = [
  "당신은 이 워크스페이스의 마스터 에이전트예요. 목표를 위해 팀이 한 일을 종합해 요약 노트를 쓰세요.",
  "Markdown만 답하세요. 첫 줄은 '## <목표> — 종합 요약' 제목이고, 이어서 '### 목표 개요', '### 완료된 작업', '### 핵심 산출물', '### 남은 일·리스크' 절을 두세요.",
  DATA_RULE,
].join("\n");

export function summaryText(r: GoalReport): string {
  return clip(
    [`목표: ${r.title}`, `목표 설명: ${r.detail}`, `워크스페이스: ${r.workspace}`, dataBlock("태스크", taskListText(r.tasks))].join("\n"),
    SUMMARY_INPUT_CHARS,
  );
}

/** The summary's Markdown; "" on any failure. */
export async function summarizeGoal(call: PromptCall, r: GoalReport): Promise<string> {
  try {
    return (await ask(call, SUMMARY_SYSTEM, summaryText(r), SUMMARY_TOKENS, true)).trim();
  } catch {
    return "";
  }
}

export interface Verdict {
  achieved: boolean;
  summary: string;
  gaps: string[];
  question?: PlannedQuestion;
  /** Why no verdict could be read (then `achieved` is false). */
  failure?: string;
}

export const VERIFY_SYSTEM = [
  "당신은 목표가 정말 이루어졌는지 판단하는 엄격한 검증자예요. 태스크 목록과 종합 요약을 보고 판단하세요.",
  "실패했거나 끝나지 않은 태스크가 목표에 필요하면 achieved는 false예요. 확실하지 않으면 false로 답하세요.",
  DATA_RULE,
  'JSON 하나만 답하세요: {"achieved": true|false, "summary": "...", "gaps": ["..."], "question": {"question": "...", "kind": "free"|"choice", "choices": ["..."]}} (question은 미달일 때 사용자에게 다음 단계를 묻는 질문, 없으면 생략)',
].join("\n");

export function verifyText(r: GoalReport, summary: string): string {
  return [
    `목표: ${r.title}`,
    `목표 설명: ${r.detail}`,
    `워크스페이스: ${r.workspace}`,
    dataBlock("태스크", taskListText(r.tasks)),
    "",
    "[종합 요약]",
    dataBlock("종합 요약", clip(summary, VERIFY_SUMMARY_CHARS)),
  ].join("\n");
}

/** The verdict of an answer: `achieved` only for a boolean true; unreadable answers fail. */
export function readVerdict(answer: string): Verdict {
  const o = readObjectOrNull(answer);
  if (!o) return { achieved: false, summary: "", gaps: [], failure: "검증 응답을 읽지 못했습니다" };
  if (typeof o.achieved !== "boolean")
    return { achieved: false, summary: str(o.summary), gaps: gapsOf(o.gaps), failure: "검증 응답에 달성 여부가 없습니다" };
  const question = readQuestion(o.question);
  return { achieved: o.achieved, summary: str(o.summary), gaps: gapsOf(o.gaps), ...(question ? { question } : {}) };
}

const gapsOf = (v: unknown) => (Array.isArray(v) ? v.map(str).filter(Boolean) : []);

/** The verification; a failed call or an unreadable answer is a verdict of "not achieved". */
export async function verifyGoal(call: PromptCall, r: GoalReport, summary: string): Promise<Verdict> {
  try {
    return readVerdict(await ask(call, VERIFY_SYSTEM, verifyText(r, summary), VERIFY_TOKENS));
  } catch (e) {
    return { achieved: false, summary: "", gaps: [], failure: `검증 호출 실패: ${(e instanceof Error ? e.message : String(e)).slice(0, 200)}` };
  }
}

/** The summary note's name: the title with \ / : * ? < > | and " blanked, white space collapsed, cut to 60 ("목표" when empty). */
export function summaryNotePath(title: string): string {
  const name = [
    ...title
      .replace(/[\\/:*?<>|"]/g, " ")
      .replace(/\s+/g, " ")
      .trim(),
  ]
    .slice(0, 60)
    .join("")
    .trim();
  return `목표 요약/${name || "목표"}.md`;
}
