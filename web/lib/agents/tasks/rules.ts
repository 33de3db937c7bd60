// The rules of a task run that need no I/O: who may run, what kind of work a task is, which
// folder is its project, how the project is verified, what the agent is told, how its tool
// events read, and the texts a run leaves behind.
import type { CliAgentEvent, CliPermissionRequest } from "@/lib/ai";
import { PROJECT_FILES } from "@/lib/workspace";

export const DESKTOP_CLI_ONLY =
  "Background task execution runs only in the desktop app with a claude / codex CLI agent. Pick claude · codex in AI settings.";

export const RUN_TEXTS = {
  started: "시작",
  planning: "작업 계획 수립 중…",
  runFailed: "에이전트 실행 중 오류가 발생했습니다.",
  conflicts: "worktree에 해결되지 않은 Git 충돌이 있습니다.",
  stageFailed: "변경 stage에 실패했습니다.",
  commitFailed: "변경 commit에 실패했습니다.",
  pushFailed: "수정 commit push에 실패했습니다.",
  noCommits: "태스크 브랜치에 PR로 전달할 commit이 없습니다.",
  prFailed: "PR 생성에 실패했습니다.",
  prNumberUnknown: "생성된 PR 번호를 확인하지 못했습니다.",
  reviewNeedsWorktree: "CLI 코드 리뷰에는 데스크톱 worktree 경로가 필요합니다.",
  reviewFailed: "master 코드 리뷰가 실패했습니다.",
  changesRequested: "Master review에서 수정이 요청되었습니다.",
  reviewPassed: "Master review 통과",
  mergeReadyActivity: "병합 준비 완료",
  followUps: "마무리 질문 확인 중…",
  denied: "실행이 중단되어 거부되었습니다.",
  unanswered: "사용자가 제한 시간 내에 응답하지 않아 거부되었습니다.",
  merged: "PR merge 확인 · worktree cleanup 완료",
} as const;

export const MASTER_NAME = "마스터";
export const MASTER_ROLE = "워크스페이스 마스터";

// ---------------------------------------------------------------------------------------------
// the project folder

/** The files whose presence marks a project folder: the workspace information's own list. */
export const PROJECT_MARKERS = PROJECT_FILES;

export interface FolderCandidate {
  root: string;
  name: string;
  /** Whether this is the workspace's main folder. */
  main: boolean;
  /** The file names present among the markers (and lock files). */
  files: ReadonlySet<string>;
}

export const isProject = (folder: Pick<FolderCandidate, "files">) => PROJECT_MARKERS.some((m) => folder.files.has(m));

/** The project folder of a task: linked project folders before the main one; a name in the title or detail wins; null for none. */
export function pickCodeFolder(folders: readonly FolderCandidate[], task: { title: string; detail?: string }): FolderCandidate | null {
  const projects = folders.filter(isProject).sort((a, b) => Number(a.main) - Number(b.main));
  if (projects.length === 0) return null;
  const words = `${task.title}\n${task.detail ?? ""}`.toLowerCase();
  return projects.find((f) => f.name.trim() !== "" && words.includes(f.name.toLowerCase())) ?? projects[0];
}

// ---------------------------------------------------------------------------------------------
// work kind

const CODE_PATTERNS: readonly RegExp[] = [
  /구현|리팩터|리팩토링|디버그|디버깅|버그\s*(?:수정|픽스|fix)|핫픽스|컴파일/,
  /(?:타입|빌드|린트|lint)\s*(?:에러|오류|실패)/i,
  /소스\s*코드|코드\s*(?:변경|수정|리뷰|작성)|단위\s*테스트|유닛\s*테스트|개발\s*작업/,
  /컴포넌트|엔드포인트|스키마\s*변경|마이그레이션\s*코드|커밋|머지\s*(?:요청|충돌)|병합\s*충돌|풀\s*리퀘스트|브랜치/,
  /\b(?:implement\w*|refactor\w*|debug\w*|bugfix|hotfix|typecheck|tsc|eslint)\b/i,
  /\b(?:fix|patch)\w*\b[^\n]{0,40}\b(?:bug|error|crash|build|test)s?\b|\b(?:bug|error|crash|build|test)s?\b[^\n]{0,40}\b(?:fix|patch)\w*\b/i,
  /\.(?:tsx?|jsx?|rs|py|go|java|kt|swift|c|cpp|cs|rb|php|scss|vue|svelte)\b/i,
  /package\.json|cargo\.toml|go\.mod|tsconfig|pnpm-lock|bun\.lock/i,
];

export const looksLikeCodeWork = (title: string, detail = ""): boolean => CODE_PATTERNS.some((p) => p.test(`${title}\n${detail}`));

export type WorkKind = "workspace" | "code";

export function workKindOf(planned: WorkKind | null, title: string, detail = ""): WorkKind {
  return planned ?? (looksLikeCodeWork(title, detail) ? "code" : "workspace");
}

// ---------------------------------------------------------------------------------------------
// verification

const VERIFY_SCRIPTS = ["typecheck", "build", "lint", "test"];

/** The project's verification commands from its files (names present) and its package.json scripts. */
export function verificationCommands(files: ReadonlySet<string>, scripts: Readonly<Record<string, unknown>> | null): string[] {
  if (files.has("package.json")) {
    const pm =
      files.has("bun.lockb") || files.has("bun.lock") ? "bun" : files.has("pnpm-lock.yaml") ? "pnpm" : files.has("yarn.lock") ? "yarn" : "npm";
    return VERIFY_SCRIPTS.filter((s) => scripts != null && typeof scripts[s] === "string").map((s) => `${pm} run ${s}`);
  }
  if (files.has("Cargo.toml")) return ["cargo build", "cargo clippy", "cargo test"];
  if (files.has("go.mod")) return ["go build ./...", "go vet ./...", "go test ./..."];
  return [];
}

/** The files whose presence the rules read. */
export const FILES_READ = [...PROJECT_MARKERS, "bun.lockb", "bun.lock", "pnpm-lock.yaml", "yarn.lock"];

// ---------------------------------------------------------------------------------------------
// tool events and permission prompts

const PROMPT_DETAIL_KEYS = ["command", "file_path", "path", "url", "pattern", "notebook_path"];

/** The first non-blank of the input's command, file path, path, url, pattern or notebook path, trimmed, at most 160 characters. */
export function promptDetail(input: Readonly<Record<string, unknown>>): string | undefined {
  for (const key of PROMPT_DETAIL_KEYS) {
    const v = input[key];
    if (typeof v === "string" && v.trim() !== "") return v.trim().slice(0, 160);
  }
  return undefined;
}

export const permissionTitle = (request: CliPermissionRequest): string => request.toolName;

const WRITER = /write|edit|create|patch|apply|save|notebook/i;
const SHELL = /bash|shell|exec|command|run|terminal/i;
const VERIFY_WORDS = /build|lint|test|tsc|typecheck|vitest|jest|clippy|cargo|pytest|vet/i;
const isAbsolute = (p: string) => p.startsWith("/") || /^[A-Za-z]:[\\/]/.test(p);

export interface ToolReading {
  written?: string;
  verification: boolean;
}

/** What a tool event tells: a written file (a writer with an absolute path) and whether verification ran. */
export function readToolEvent(event: Extract<CliAgentEvent, { type: "tool" }>, commands: readonly string[]): ToolReading {
  const detail = event.detail?.trim() ?? "";
  const out: ToolReading = { verification: false };
  if (WRITER.test(event.name) && isAbsolute(detail)) out.written = detail;
  if (SHELL.test(event.name) && (VERIFY_WORDS.test(detail) || commands.some((c) => detail.includes(c)))) out.verification = true;
  return out;
}

// ---------------------------------------------------------------------------------------------
// the plan

export interface TaskPlan {
  steps: string[];
  work: WorkKind | null;
}

/** The planner's answer: up to 8 non-blank steps and the work kind (anything else: none). */
export function readPlan(answer: Record<string, unknown> | null): TaskPlan {
  if (!answer) return { steps: [], work: null };
  const steps = (Array.isArray(answer.steps) ? answer.steps : [])
    .filter((s): s is string => typeof s === "string" && s.trim() !== "")
    .map((s) => s.trim())
    .slice(0, 8);
  const work = answer.work === "workspace" || answer.work === "code" ? answer.work : null;
  return { steps, work };
}

export const PLAN_SYSTEM =
  '당신은 워크스페이스 태스크의 실행 계획을 세우는 에이전트입니다. 태스크를 실행할 구체적인 단계 3–6개를 세우고, 이 태스크가 노트·문서·리서치 같은 일반 워크스페이스 작업("workspace")인지 소스코드 변경("code")인지 판단하세요. JSON 객체 하나로만 답하세요: {"steps": ["..."], "work": "workspace" | "code"}';

export interface PlanInput {
  goal?: string;
  title: string;
  detail: string;
  agent: string;
  role: string;
  workspace: string;
  codeFolder?: string;
  mermaid?: string;
  noteTitles: readonly string[];
  ontology: string;
}

export function planPrompt(input: PlanInput): string {
  const lines = [
    ...(input.goal ? [`목표: ${input.goal}`] : []),
    `태스크: ${input.title}`,
    `설명: ${input.detail}`,
    `담당: ${input.agent} (${input.role})`,
    `워크스페이스: ${input.workspace}`,
    ...(input.codeFolder ? [`소스코드 폴더 후보: ${input.codeFolder} (이 태스크가 "code"일 때만 사용됨)`] : []),
    ...(input.mermaid?.trim() ? ["작업 흐름:", input.mermaid.trim()] : []),
    ...(input.noteTitles.length ? ["노트:", ...input.noteTitles.slice(0, 20).map((t) => `- ${t}`)] : []),
    ...(input.ontology ? [input.ontology] : []),
  ];
  return lines.join("\n").slice(0, 10_000);
}

// ---------------------------------------------------------------------------------------------
// the execution folder's status event

export type RunCase = "project" | "code-without-project" | "workspace";

export function folderEvent(kind: RunCase, folder: string, branch?: string, commands: readonly string[] = []): string {
  if (kind === "project")
    return `실행 폴더(프로젝트): ${folder} · 코드 작업으로 판단${branch ? ` · 전용 worktree: ${branch}` : ""}${commands.length ? ` · 검증: ${commands.join(", ")}` : ""}`;
  if (kind === "code-without-project")
    return `실행 폴더(워크스페이스): ${folder} · 코드 작업이지만 프로젝트 폴더 미검출 — 설정 › 알림에서 '코드 작업 폴더'를 지정하세요`;
  return `실행 폴더(워크스페이스): ${folder} · 일반 작업으로 판단 (코드 작업 아님)`;
}

export const planEvent = (steps: readonly string[]) => ["## 작업 계획", ...steps.map((s, i) => `${i + 1}. ${s}`)].join("\n");

// ---------------------------------------------------------------------------------------------
// the prompt

export interface PromptInput {
  kind: RunCase;
  agent: { name: string; title?: string; role?: string; persona?: string };
  title: string;
  detail: string;
  projectFolder?: string;
  codeFolderName?: string;
  commands: readonly string[];
  ontology: string;
  memory: string;
  steps: readonly string[];
  workflow?: { mermaid: string; outline?: string };
  skills: ReadonlyArray<{ name: string; body: string }>;
  feedback?: string;
}

function caseRules(input: PromptInput): string[] {
  if (input.kind === "project")
    return [
      `작업 폴더는 프로젝트 폴더 ${input.projectFolder ?? ""} 입니다. 이 폴더에서 실제 소스 파일을 수정해 태스크를 구현하세요.`,
      "요약 노트만 작성하는 것은 실패로 간주됩니다. 반드시 코드를 실제로 변경하세요.",
      input.commands.length
        ? `변경 후 다음 검증 명령을 실행하고 모두 통과할 때까지 수정하세요: ${input.commands.join(", ")}`
        : "변경 후 프로젝트의 빌드·린트·테스트 명령을 찾아 실행하고 모두 통과할 때까지 수정하세요.",
    ];
  if (input.kind === "code-without-project")
    return [
      "이 태스크는 코드 작업이지만 소스코드 프로젝트 폴더가 지정되지 않았습니다. 코드를 변경한 척하지 마세요.",
      "분석과 구현 계획을 워크스페이스 노트로 작성하고, 실제 구현에는 설정의 '코드 작업 폴더' 지정이 필요하다고 알려주세요.",
    ];
  return [
    "워크스페이스(노트·문서) 안에서 작업하세요. 소스코드는 변경하지 마세요.",
    `코드 변경이 꼭 필요하면 직접 바꾸지 말고 필요한 변경을 보고하세요${input.codeFolderName ? ` (코드 폴더: ${input.codeFolderName})` : ""}.`,
  ];
}

export function taskPrompt(input: PromptInput): string {
  const a = input.agent;
  const head = `당신은 "${a.name}" (${a.title ?? a.role ?? ""}) 에이전트입니다.${a.role ? ` 역할: ${a.role}.` : ""}${a.persona?.trim() ? `\n${a.persona.trim()}` : ""}`;
  const parts: string[] = [head, caseRules(input).join("\n"), "## 태스크", input.title];
  if (input.detail.trim()) parts.push(input.detail.trim());
  if (input.ontology.trim()) parts.push("## 워크스페이스 온톨로지 컨텍스트 (작업 근거로 활용)", input.ontology.trim());
  if (input.memory.trim())
    parts.push("## 워크스페이스 메모리 (이전 행동·선호·중요 맥락)", input.memory.trim(), "메모리와 태스크가 충돌하면 태스크를 따르세요.");
  if (input.steps.length) parts.push("## 작업 계획 (이 순서로 실행하세요)", input.steps.map((s, i) => `${i + 1}. ${s}`).join("\n"));
  else parts.push("먼저 작업 계획을 세운 뒤 그 순서대로 실행하세요.");
  if (input.workflow?.mermaid.trim()) {
    parts.push("## 작업 흐름 (이 순서를 따르세요)", "```mermaid\n" + input.workflow.mermaid.trim() + "\n```");
    if (input.workflow.outline?.trim()) parts.push(input.workflow.outline.trim());
    if (input.skills.length) parts.push("## 이 워크플로우의 단계가 사용하는 스킬", ...input.skills.map((s) => `### ${s.name}\n${s.body}`));
  }
  parts.push(
    input.kind === "project"
      ? "끝나면 한국어로 보고하세요: 변경한 소스 파일 목록과 실행한 검증 명령 및 그 결과를 포함하세요. 결정이나 승인이 필요하면 마지막에 분명한 질문으로 끝내세요."
      : "끝나면 한국어로 결과를 보고하세요. 결정이나 승인이 필요하면 마지막에 분명한 질문으로 끝내세요.",
  );
  if (input.feedback?.trim()) parts.push("## Master review 수정 요청", input.feedback.trim(), "위 blocking 항목을 모두 수정하고 검증하세요.");
  return parts.join("\n\n");
}

// ---------------------------------------------------------------------------------------------
// commits, pull requests and the review

export const commitMessage = (title: string) => `feat(agent): ${title}`.slice(0, 72);

export function prBody(title: string, agent: string, verified: boolean): string {
  return [
    "## Summary",
    `- Orvane Goal 태스크: ${title}`,
    `- Agent: ${agent}`,
    "- 전용 worktree에서 구현 및 검증",
    "",
    "## Verification",
    verified ? "- 프로젝트 검증 명령 실행 감지" : "- ⚠ 프로젝트 검증 명령 실행 미감지",
  ].join("\n");
}

/** The number in a pull or merge request's address; null for none. */
export function prNumberOf(output: string): number | null {
  const m = /\/(?:pull|merge_requests)\/(\d+)/.exec(output);
  return m ? Number(m[1]) : null;
}

export const REVIEW_SYSTEM =
  '당신은 워크스페이스 마스터로서 에이전트가 만든 코드 변경을 리뷰합니다. 파일을 수정하지 마세요. blocking 문제만 findings에 적고, JSON 객체 하나로만 답하세요: {"approved": true|false, "summary": "...", "findings": ["..."]}';

export interface ReviewInput {
  title: string;
  detail: string;
  plan: readonly string[];
  verified: boolean;
  branch: string;
  base: string;
  commits: readonly string[];
  diffStat: string;
  diff: string;
}

export function reviewPrompt(r: ReviewInput): string {
  return [
    `태스크: ${r.title}`,
    `설명: ${r.detail}`,
    ...(r.plan.length ? ["계획:", ...r.plan.map((s, i) => `${i + 1}. ${s}`)] : []),
    `검증 명령 실행 감지: ${r.verified ? "예" : "아니오"}`,
    `브랜치: ${r.branch} → ${r.base}`,
    "커밋:",
    ...r.commits.map((c) => `- ${c}`),
    "diffstat:",
    r.diffStat,
    "diff:",
    r.diff.slice(0, 70_000),
  ].join("\n");
}

export interface ReviewVerdict {
  approved: boolean;
  summary: string;
  findings: string[];
}

export function readReview(answer: Record<string, unknown> | null): ReviewVerdict {
  const findings = (Array.isArray(answer?.findings) ? answer.findings : [])
    .filter((f): f is string => typeof f === "string" && f.trim() !== "")
    .map((f) => f.trim())
    .slice(0, 10);
  const summary = typeof answer?.summary === "string" ? answer.summary.trim().slice(0, 1_000) : "";
  return { approved: answer?.approved === true && findings.length === 0, summary, findings };
}

/** The failure text of a review that asks for changes. */
export function reviewFailureText(v: ReviewVerdict): string {
  const text = [v.summary, ...v.findings.map((f) => `- ${f}`)].filter((s) => s !== "").join("\n");
  return text || RUN_TEXTS.changesRequested;
}

// ---------------------------------------------------------------------------------------------
// follow-up questions

const ASKING = /\?|까요|해 주세요|알려 주|승인|결정/;
export const asksUser = (text: string) => ASKING.test(text);

export const QUESTIONS_SYSTEM =
  '에이전트의 최종 보고에서 사용자에게 묻는 질문이나 결정 요청만 뽑으세요. 최대 5개. JSON 객체 하나로만 답하세요: {"questions": [{"question": "...", "detail": "...", "kind": "free" | "choice", "choices": ["..."]}]}';

export interface FollowUp {
  question: string;
  detail: string;
  kind: "free" | "choice";
  choices: string[];
}

export function readFollowUps(answer: Record<string, unknown> | null): FollowUp[] {
  const list = Array.isArray(answer?.questions) ? answer.questions : [];
  const out: FollowUp[] = [];
  for (const q of list) {
    if (typeof q !== "object" || q === null) continue;
    const r = q as Record<string, unknown>;
    const question = typeof r.question === "string" ? r.question.trim() : "";
    if (!question) continue;
    const choices = (Array.isArray(r.choices) ? r.choices : [])
      .filter((c): c is string => typeof c === "string" && c.trim() !== "")
      .map((c) => c.trim());
    out.push({
      question,
      detail: typeof r.detail === "string" ? r.detail.trim() : "",
      kind: r.kind === "choice" && choices.length ? "choice" : "free",
      choices,
    });
    if (out.length >= 5) break;
  }
  return out;
}

/** Where a remembered tool detail lies in the workspace: its relative path, or null outside. */
export function workspaceRelative(path: string, root: string): string | null {
  const p = path.trim();
  if (!p) return null;
  const base = root.replace(/[\\/]+$/, "");
  if (p.startsWith(`${base}/`)) return p.slice(base.length + 1);
  if (p.startsWith("/") || /^[A-Za-z]:[\\/]/.test(p) || p.startsWith("..") || /\s/.test(p)) return null;
  return p.replace(/^\.\//, "");
}
