// The focus plan: for one focus item (or an inbox card seen as one), the model proposes up to four
// concrete actions and up to three questions; the user picks, answers, adds an instruction, and
// the choice becomes a task proposal "focus:<id>" that is adopted, queued and started. The item's
// title and snippet are outside text and reach the prompt as data; a CLI agent runs read-only.
import { isCliProvider, type ModelCallSettings } from "@/lib/ai";

import { isObject } from "../codec";
import { DATA_RULE, askHub, clip, currentModel, dataBlock, ontologyContextText, ontologyKeywords, readObjectOrNull, type HubModel } from "../master";
import type { AgentTask } from "../tasks";
import { adoptAgain, type TaskProposal } from "../tasks/adoption";
import { basisLine, type FocusItem } from "./model";

export const PLAN_MAX_TOKENS = 900;
export const PLAN_CHARS = 11_000;
export const PLAN_SNIPPET_CHARS = 900;
export const PLAN_TASKS = 4;
export const PLAN_QUESTIONS = 3;

export interface PlanCandidate {
  title: string;
  detail: string;
  priority: "high" | "medium" | "low";
}

export interface PlanQuestion {
  question: string;
  kind: "choice" | "text";
  choices: string[];
}

export interface FocusPlan {
  tasks: PlanCandidate[];
  questions: PlanQuestion[];
}

export const FOCUS_PLAN_SYSTEM = [
  "당신은 사용자의 항목 하나를 에이전트가 실행할 구체적인 작업으로 바꾸는 계획자예요.",
  '한 개의 JSON 객체로만 답하세요: {"tasks": [{"title", "detail", "priority": "high"|"medium"|"low"}], "questions": [{"question", "kind": "choice"|"text", "choices": []}]}.',
  "tasks는 최대 4개의 실행 가능한 작업 후보예요. questions는 실행 전에 꼭 확인할 것만 최대 3개, choice는 선택지 2~5개가 있어야 해요.",
  DATA_RULE,
].join("\n");

const KIND_LABEL: Record<FocusItem["source"], string> = { note: "노트", reminder: "미리알림", event: "일정" };

/** The plan prompt's user text (cut to 11,000 characters). */
export function focusPlanPrompt(item: FocusItem, snippet: string, ontology: string, now: number): string {
  const when = (item.dueIso ?? item.startIso ?? "").slice(0, 16).replace("T", " ");
  const head = `[${KIND_LABEL[item.source]}] ${item.title} — ${when} <${item.workspaceName}>`;
  const body = [
    head,
    item.detail?.trim() ? `메모: ${item.detail.trim()}` : "",
    snippet ? `본문 스니펫:\n${snippet.slice(0, PLAN_SNIPPET_CHARS)}` : "",
  ]
    .filter(Boolean)
    .join("\n");
  return clip([`현재 시각: ${new Date(now).toISOString()}`, dataBlock("항목", body), ontology].filter(Boolean).join("\n\n"), PLAN_CHARS);
}

const str = (v: unknown) => (typeof v === "string" ? v.replace(/\s+/g, " ").trim() : "");

/** A plan from the answer: named candidates (4), questions with their kind (3; a choice with 2–5 choices, else a text). */
export function readFocusPlan(answer: string): FocusPlan {
  const obj = readObjectOrNull(answer) ?? {};
  const tasks: PlanCandidate[] = [];
  for (const raw of Array.isArray(obj.tasks) ? obj.tasks : []) {
    if (!isObject(raw) || tasks.length >= PLAN_TASKS) continue;
    const title = str(raw.title);
    if (!title) continue;
    const priority = raw.priority === "high" || raw.priority === "low" ? raw.priority : "medium";
    tasks.push({ title, detail: typeof raw.detail === "string" ? raw.detail.trim() : "", priority });
  }
  const questions: PlanQuestion[] = [];
  for (const raw of Array.isArray(obj.questions) ? obj.questions : []) {
    if (!isObject(raw) || questions.length >= PLAN_QUESTIONS) continue;
    const question = str(raw.question);
    if (!question) continue;
    const choices = (Array.isArray(raw.choices) ? raw.choices : []).map(str).filter(Boolean);
    if (raw.kind === "choice" && choices.length >= 2 && choices.length <= 5) questions.push({ question, kind: "choice", choices });
    else questions.push({ question, kind: "text", choices: [] });
  }
  return { tasks, questions };
}

/** Asks for a plan; an empty plan when no model answers. */
export async function proposePlan(
  settings: ModelCallSettings | null,
  item: FocusItem,
  snippet: string,
  options: { root?: string; isDesktop: boolean; now?: number; model?: HubModel } = { isDesktop: false },
): Promise<FocusPlan> {
  if (!settings?.provider) return { tasks: [], questions: [] };
  const root = options.root ?? item.workspaceRoot;
  const ontology = await ontologyContextText(root, {
    terms: ontologyKeywords([item.title, snippet.slice(0, 400)]),
    ...(item.relPath ? { refs: [item.relPath] } : {}),
    kindHint: "focus",
  });
  try {
    const answer = await askHub(
      settings,
      {
        system: FOCUS_PLAN_SYSTEM,
        user: focusPlanPrompt(item, snippet, ontology, options.now ?? Date.now()),
        maxTokens: PLAN_MAX_TOKENS,
        root,
        allowCli: options.isDesktop && isCliProvider(settings.provider),
      },
      options.model ?? currentModel(),
    );
    return readFocusPlan(answer);
  } catch {
    return { tasks: [], questions: [] };
  }
}

export interface PlanChoice {
  candidate?: PlanCandidate;
  answers: ReadonlyArray<{ question: string; answer: string }>;
  instruction: string;
}

/** The task proposal of a choice: title (200), the basis line, the candidate's detail, the answers and the instruction. */
export function planProposal(item: FocusItem, choice: PlanChoice): TaskProposal {
  const title = [...(choice.candidate?.title || item.action || item.title).trim()].slice(0, 200).join("");
  const answered = choice.answers.filter((a) => a.answer.trim());
  const detail = [
    basisLine(item),
    choice.candidate?.detail?.trim() ?? "",
    answered.length ? ["## 사용자가 확인해준 사항", ...answered.map((a) => `- ${a.question} → ${a.answer.trim()}`)].join("\n") : "",
    choice.instruction.trim() ? `## 추가 지시\n${choice.instruction.trim()}` : "",
  ]
    .filter(Boolean)
    .join("\n\n");
  return {
    sourceKey: `focus:${item.id}`,
    title,
    detail,
    tags: ["에이전트"],
    origin: "focus",
    goal: { title: item.title },
    root: item.workspaceRoot,
  };
}

export class OtherWorkspaceError extends Error {
  constructor() {
    super("other-workspace");
  }
}

/**
 * Adopts the choice as a task of `root` (forced: the user asked): an item of another workspace is
 * refused; an earlier proposed task of the same source and title that is not running is replaced;
 * the key is forgotten first so the same item can be run again. Answers the task.
 */
export function adoptPlan(
  root: string,
  item: FocusItem,
  choice: PlanChoice,
  running: ReadonlySet<string>,
  now: number = Date.now(),
): AgentTask | null {
  if (item.workspaceRoot && item.workspaceRoot !== root) throw new OtherWorkspaceError();
  return adoptAgain(root, { ...planProposal(item, choice), root }, running, now);
}
