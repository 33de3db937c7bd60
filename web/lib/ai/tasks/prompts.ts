// What the four text tasks send: each task's system text and output limit, and the user text
// made from its input (parts joined with newlines, the parts without content left out). The
// prompts are Korean; the model answers in the language of the text it is given.

export const MARKDOWN_EDIT_SYSTEM = [
  "당신은 마크다운 문서의 한 조각을 고쳐 쓰는 편집자입니다.",
  "주어진 마크다운 조각을 사용자의 지시에 따라 다시 작성하세요. 마크다운 형식과 원문의 언어를 유지하세요.",
  "설명, 서두, 코드 펜스 없이 다시 쓴 마크다운 본문만 답하세요.",
].join("\n");

export const HTML_EDIT_SYSTEM = [
  "당신은 HTML 문서의 한 요소를 고쳐 쓰는 편집자입니다.",
  "주어진 요소를 사용자의 지시에 따라 다시 작성하세요. 같은 종류의 루트 요소 하나로 된 올바른 HTML이어야 하며, 의미가 바뀌지 않는 한 속성과 구조를 유지하세요.",
  "원문의 언어로 쓰고, 설명 없이 HTML 조각만 답하세요.",
].join("\n");

export const COMMIT_MESSAGE_SYSTEM = [
  "당신은 git 커밋 메시지를 작성합니다. 주어진 변경에 대한 커밋 메시지 하나를 쓰세요.",
  "- 첫 줄은 72자 이내로 쓰세요. 최근 커밋 제목이 주어지면 그 형식과 언어를 따르고(예: type(scope): message), 없으면 영어 Conventional Commits 형식으로 쓰세요.",
  '- 변경이 여러 갈래이면 빈 줄 하나 뒤에 "- "로 시작하는 글머리표 2~5줄을 덧붙이세요.',
  "- diff에 실제로 있는 변경만 쓰세요.",
  "- 설명 없이 커밋 메시지 텍스트만 답하세요.",
].join("\n");

export const PULL_REQUEST_SYSTEM = [
  "당신은 풀 리퀘스트의 제목과 본문을 작성합니다.",
  "- title: 72자 이내, 커밋 제목들의 스타일을 따르세요.",
  '- body: 마크다운으로 "## Summary"(무엇을 왜 바꿨는지 글머리표 2~5개)를 쓰고, 도움이 될 때 "## Changes"를 덧붙이세요.',
  "- 커밋과 diff에 있는 내용만 쓰세요.",
  '- 다른 말 없이 JSON 객체 하나만 답하세요: {"title":"","body":""}',
].join("\n");

export const MARKDOWN_EDIT_MAX_TOKENS = 4_000;
export const HTML_EDIT_MAX_TOKENS = 4_000;
export const COMMIT_MESSAGE_MAX_TOKENS = 1_000;
export const PULL_REQUEST_MAX_TOKENS = 2_000;

/** What a CLI agent is told between the system text and the user text: no tools, no files. */
export const CLI_NO_TOOLS =
  "중요: 어떤 도구도 사용하지 말고, 파일을 읽거나 수정하지 마세요. 아래에 주어진 조각만 지시에 따라 다시 작성해서 그 본문만 출력하세요.";

export const MAX_RECENT_SUBJECTS = 15;
export const MAX_FILES = 100;
export const MAX_COMMIT_DIFF = 60_000;
export const MAX_PR_COMMITS = 50;
export const MAX_DIFFSTAT = 8_000;
export const MAX_PR_DIFF = 50_000;

export interface MarkdownEditInput {
  instruction: string;
  selection?: string;
  markdown: string;
  root: string;
}

export interface HtmlEditInput {
  instruction: string;
  /** One element's HTML. */
  html: string;
  root: string;
}

export interface CommitMessageInput {
  branch: string;
  staged: boolean;
  recentSubjects: string[];
  files: string[];
  diff: string;
  root: string;
}

export interface PullRequestInput {
  branch: string;
  baseBranch: string;
  commits: string[];
  diffStat: string;
  diff: string;
  root: string;
}

const joined = (parts: Array<string | false>): string => parts.filter((p): p is string => typeof p === "string" && p !== "").join("\n");
const bullets = (lines: string[]): string => lines.map((l) => `- ${l}`).join("\n");

export function markdownEditText(input: MarkdownEditInput): string {
  const selection = input.selection ?? "";
  return joined([
    `지시: ${input.instruction.trim()}`,
    selection.trim() !== "" && `특히 이 부분에 주목: "${selection}"`,
    `\n--- 대상 마크다운 ---\n${input.markdown}`,
  ]);
}

export function htmlEditText(input: HtmlEditInput): string {
  return joined([`지시: ${input.instruction.trim()}`, `\n--- 대상 HTML ---\n${input.html}`]);
}

export function commitMessageText(input: CommitMessageInput): string {
  return joined([
    `브랜치: ${input.branch}`,
    input.staged ? "(스테이징된 변경 기준)" : "(워킹트리 변경 기준 — 아직 스테이징 전)",
    input.recentSubjects.length > 0 && `\n[최근 커밋 제목]\n${bullets(input.recentSubjects.slice(0, MAX_RECENT_SUBJECTS))}`,
    input.files.length > 0 && `\n[변경 파일]\n${input.files.slice(0, MAX_FILES).join("\n")}`,
    `\n[diff]\n${input.diff.slice(0, MAX_COMMIT_DIFF)}`,
  ]);
}

export function pullRequestText(input: PullRequestInput): string {
  return joined([
    `브랜치: ${input.branch} → ${input.baseBranch || "(베이스 미상)"}`,
    input.commits.length > 0 && `\n[커밋 제목] (최신순)\n${bullets(input.commits.slice(0, MAX_PR_COMMITS))}`,
    input.diffStat !== "" && `\n[diffstat]\n${input.diffStat.slice(0, MAX_DIFFSTAT)}`,
    `\n[diff]\n${input.diff.slice(0, MAX_PR_DIFF)}`,
  ]);
}
