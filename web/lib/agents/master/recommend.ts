// The master's recommendations of team members, goals and tasks: one model call each (a CLI
// profile runs the same prompt read-only, told to use no tools, and only on the desktop), the
// answer read leniently, what it proposes added as proposals awaiting the user. One request of
// each kind runs at a time. The workspace's material goes into the prompt marked as data.
import { isCliProvider, isUsableProfile, type ModelCallSettings } from "@/lib/ai";

import { addProposedGoals, readGoals, type Goal } from "../goals";
import { finishRun, startRun } from "../runLog";
import { addProposedTasks, readTasks, type NewTask } from "../tasks";
import { MEMBER_TITLES, addProposedMembers, displayTeam, isMaster, readTeam, type MemberInput } from "../team";
import { ontologyContextText, ontologyKeywords } from "./ontology";
import { DATA_RULE, askHub, clip, currentModel, dataBlock, readObjectOrNull, type HubModel } from "./prompts";

export const RECOMMEND_INPUT_CHARS = 12_000;
export const TEAM_REC_TOKENS = 1_200;
export const GOAL_REC_TOKENS = 1_200;
export const TASK_REC_TOKENS = 1_400;
export const TEAM_REC_READ = 6;
export const GOAL_REC_READ = 6;
export const TASK_REC_READ = 8;

// dictionary keys of the notices the screens show
export const NOTICE_TEAM_EMPTY = "workspace.recommend.team.empty";
export const NOTICE_GOALS_EMPTY = "workspace.recommend.goals.empty";
export const NOTICE_TASKS_EMPTY = "workspace.recommend.tasks.empty";
export const NOTICE_CLI_DESKTOP_ONLY = "workspace.recommend.cliWebOnly";

/** An AI profile as the prompts list it. */
export interface ProfileInfo {
  id: string;
  name: string;
  provider: string | null;
  model: string;
}

export interface RecommendInput {
  root: string;
  /** The call settings of the profile chosen for recommendations; null when there is none. */
  settings: ModelCallSettings | null;
  workspaceName: string;
  noteCount: number;
  overview?: string;
  /** Note titles (at most 40 are sent). */
  noteTitles: readonly string[];
  profiles?: readonly ProfileInfo[];
  model?: HubModel;
}

export type RecommendOutcome =
  | { status: "ok"; added: number }
  /** Nothing new (a failed call included); `notice` is the dictionary key to show. */
  | { status: "empty"; notice: string }
  /** No usable profile: the screen opens the AI settings. */
  | { status: "no-profile" }
  | { status: "cli-desktop-only"; notice: string }
  | { status: "busy" };

export type RecommendKind = "team" | "goals" | "tasks";
const running = new Set<RecommendKind>();

const str = (v: unknown) => (typeof v === "string" ? v.trim() : "");
const list = (title: string, items: readonly string[]) => (items.length ? `${title}\n${items.map((t) => `- ${t}`).join("\n")}` : "");
const section = (...parts: string[]) => parts.filter((p) => p.trim() !== "").join("\n\n");
const profileLines = (profiles: readonly ProfileInfo[] = []) =>
  list(
    "AI 프로필:",
    profiles.map((p) => `id=${p.id} · ${p.name} · provider=${p.provider ?? "없음"} · model=${p.model || "기본"}`),
  );

/** The objects of `key` in an answer, at most `max`; none for an unreadable answer. */
function entries(answer: string, key: string, max: number): Record<string, unknown>[] {
  const value = readObjectOrNull(answer)?.[key];
  if (!Array.isArray(value)) return [];
  return value.filter((e): e is Record<string, unknown> => typeof e === "object" && e !== null && !Array.isArray(e)).slice(0, max);
}

/** The answer's items with a non-blank `field`, repeats of it (without regard to case) dropped. */
function uniqueBy(items: Record<string, unknown>[], field: string): Record<string, unknown>[] {
  const seen = new Set<string>();
  return items.filter((e) => {
    const k = str(e[field]).toLowerCase();
    if (!k || seen.has(k)) return false;
    seen.add(k);
    return true;
  });
}

/** Checks the profile and the guard; runs `job` with the kind held. */
async function guarded(kind: RecommendKind, input: RecommendInput, job: (model: HubModel, cli: boolean) => Promise<RecommendOutcome>): Promise<RecommendOutcome> {
  const model = input.model ?? currentModel();
  const settings = input.settings;
  if (!settings || !isUsableProfile(settings)) return { status: "no-profile" };
  const cli = isCliProvider(settings.provider);
  if (cli && !model.isDesktop()) return { status: "cli-desktop-only", notice: NOTICE_CLI_DESKTOP_ONLY };
  if (running.has(kind)) return { status: "busy" };
  running.add(kind);
  try {
    return await job(model, cli);
  } finally {
    running.delete(kind);
  }
}

const ask = (input: RecommendInput, model: HubModel, system: string, user: string, maxTokens: number) =>
  askHub(input.settings, { system, user: clip(user, RECOMMEND_INPUT_CHARS), maxTokens, root: input.root, allowCli: true }, model).catch(() => "");

const workspaceLines = (input: RecommendInput) => [
  `워크스페이스: ${input.workspaceName} (노트 ${input.noteCount}개)`,
  input.overview?.trim() ? `개요:\n${input.overview.trim()}` : "",
  list("노트 제목:", input.noteTitles.slice(0, 40)),
];

// ---------------------------------------------------------------------------------------------
// team

export const TEAM_REC_SYSTEM = [
  "당신은 이 워크스페이스의 마스터 에이전트예요. 워크스페이스의 일을 도울 역할별 에이전트 팀원을 추천하세요.",
  `title은 다음 중 하나를 고르세요: ${MEMBER_TITLES.join(", ")}.`,
  "이미 있는 팀원과 이름이나 역할이 겹치는 팀원은 추천하지 마세요. aiProfileId는 주어진 AI 프로필의 id 중 하나이거나 빈 문자열이에요.",
  '다음 JSON 하나만 답하세요: {"team": [{"name": "...", "title": "...", "role": "...", "persona": "...", "aiProfileId": "..."}]} (최대 6명).',
  DATA_RULE,
].join("\n");

export function teamRecommendationText(input: RecommendInput, existing: readonly string[]): string {
  return dataBlock("워크스페이스", section(...workspaceLines(input), list("기존 팀원:", existing), profileLines(input.profiles)));
}

/** Recommends team members and adds them as proposed; logs the run "team-rec". */
export function recommendTeam(input: RecommendInput): Promise<RecommendOutcome> {
  return guarded("team", input, async (model, cli) => {
    const existing = displayTeam(readTeam(input.root))
      .filter((m) => !isMaster(m))
      .map((m) => `${m.name} — ${m.title ?? ""} (${m.role})`);
    const runId = startRun(input.root, { kind: "team-rec", trigger: "user", engine: cli ? "cli" : "llm", title: "팀 추천" });
    const answer = await ask(input, model, TEAM_REC_SYSTEM, teamRecommendationText(input, existing), TEAM_REC_TOKENS);
    const profileIds = new Set((input.profiles ?? []).map((p) => p.id));
    const candidates: MemberInput[] = uniqueBy(entries(answer, "team", TEAM_REC_READ), "name").map((e) => {
      const title = str(e.title);
      const profile = str(e.aiProfileId);
      return {
        name: str(e.name),
        role: str(e.role),
        persona: str(e.persona),
        ...((MEMBER_TITLES as readonly string[]).includes(title) ? { title } : {}),
        ...(profileIds.has(profile) ? { aiProfileId: profile } : {}),
      };
    });
    const added = addProposedMembers(input.root, candidates);
    if (runId) finishRun(input.root, runId, { status: added > 0 ? "ok" : "skip", detail: added > 0 ? `멤버 ${added} 제안` : "추천 없음", counts: { added }, ...(added > 0 ? { resultSurface: "team" } : {}) });
    return added > 0 ? { status: "ok", added } : { status: "empty", notice: NOTICE_TEAM_EMPTY };
  });
}

// ---------------------------------------------------------------------------------------------
// goals

export const GOAL_REC_SYSTEM = [
  "당신은 이 워크스페이스의 마스터 에이전트예요. 워크스페이스의 일에서 사용자가 세울 만한 목표를 추천하세요.",
  "이미 있는 목표와 겹치는 목표는 추천하지 마세요. 온톨로지 컨텍스트가 있으면 참고하세요.",
  '다음 JSON 하나만 답하세요: {"goals": [{"title": "...", "detail": "..."}]} (최대 6개).',
  DATA_RULE,
].join("\n");

/** Recommends goals and adds them as proposed. */
export function recommendGoals(input: RecommendInput): Promise<RecommendOutcome> {
  return guarded("goals", input, async (model) => {
    const existing = readGoals(input.root).map((g) => g.title);
    const ontology = await ontologyContextText(input.root, {
      terms: ontologyKeywords([input.workspaceName, input.overview ?? "", ...input.noteTitles.slice(0, 40)]),
      kindHint: "overview",
    });
    const user = dataBlock("워크스페이스", section(...workspaceLines(input), list("기존 목표:", existing), ontology ? `온톨로지 컨텍스트:\n${ontology}` : ""));
    const answer = await ask(input, model, GOAL_REC_SYSTEM, user, GOAL_REC_TOKENS);
    const candidates = uniqueBy(entries(answer, "goals", GOAL_REC_READ), "title").map((e) => ({ title: str(e.title), detail: str(e.detail) }));
    const added = addProposedGoals(input.root, candidates);
    return added > 0 ? { status: "ok", added } : { status: "empty", notice: NOTICE_GOALS_EMPTY };
  });
}

// ---------------------------------------------------------------------------------------------
// tasks

export const TASK_REC_SYSTEM = [
  "당신은 이 워크스페이스의 마스터 에이전트예요. 활성 목표와 워크스페이스의 일에 맞춰 에이전트가 실행할 작업을 추천하세요.",
  "이미 있는 작업과 겹치는 작업은 추천하지 마세요. tags는 최대 3개, aiProfileId는 주어진 AI 프로필의 id 중 하나이거나 빈 문자열이에요.",
  '다음 JSON 하나만 답하세요: {"tasks": [{"title": "...", "detail": "...", "tags": ["..."], "aiProfileId": "..."}]} (최대 8개).',
  DATA_RULE,
].join("\n");

const isOpenGoal = (g: Goal) => g.status === "proposed" || g.status === "active";

/**
 * Recommends tasks and adds them as proposed: each with the open goal of its own title, else a
 * new proposed goal of that title, origin "master" and the source key "task-rec:<title>".
 */
export function recommendTasks(input: RecommendInput): Promise<RecommendOutcome> {
  return guarded("tasks", input, async (model) => {
    const goals = readGoals(input.root);
    const active = goals.filter((g) => g.status === "active").map((g) => g.title).slice(0, 20);
    const existing = readTasks(input.root).map((t) => t.title).slice(0, 40);
    const ontology = await ontologyContextText(input.root, {
      terms: ontologyKeywords([input.overview ?? "", ...active, ...input.noteTitles.slice(0, 40)]),
      kindHint: "tasks",
    });
    const user = dataBlock(
      "워크스페이스",
      section(
        `워크스페이스: ${input.workspaceName} (노트 ${input.noteCount}개)`,
        input.overview?.trim() ? `개요:\n${input.overview.trim()}` : "",
        list("활성 목표:", active),
        list("노트 제목:", input.noteTitles.slice(0, 40)),
        list("기존 작업:", existing),
        profileLines(input.profiles),
        ontology ? `온톨로지 컨텍스트:\n${ontology}` : "",
      ),
    );
    const answer = await ask(input, model, TASK_REC_SYSTEM, user, TASK_REC_TOKENS);
    const profileIds = new Set((input.profiles ?? []).map((p) => p.id));
    const proposals = uniqueBy(entries(answer, "tasks", TASK_REC_READ), "title");
    if (proposals.length === 0) return { status: "empty", notice: NOTICE_TASKS_EMPTY };

    // the goal of each task's title: an open one, else one proposed now
    const goalOf = (title: string) => readGoals(input.root).find((g) => isOpenGoal(g) && g.title.trim().toLowerCase() === title.toLowerCase());
    const missing = proposals.map((p) => str(p.title)).filter((t) => !goalOf(t));
    if (missing.length) addProposedGoals(input.root, missing.map((title) => ({ title })));
    const candidates: NewTask[] = proposals.map((p) => {
      const title = str(p.title);
      const profile = str(p.aiProfileId);
      const tags = Array.isArray(p.tags) ? p.tags.filter((t): t is string => typeof t === "string").slice(0, 3) : [];
      const goal = goalOf(title);
      return {
        title,
        detail: str(p.detail),
        tags,
        ...(profileIds.has(profile) ? { aiProfileId: profile } : {}),
        ...(goal ? { goalId: goal.id } : {}),
        origin: "master",
        sourceKey: `task-rec:${title.toLowerCase()}`,
      };
    });
    const added = addProposedTasks(input.root, candidates).length;
    return added > 0 ? { status: "ok", added } : { status: "empty", notice: NOTICE_TASKS_EMPTY };
  });
}
