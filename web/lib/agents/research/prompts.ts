// The two side jobs' prompts and the rules that read their runs: which tool events name a file
// the agent wrote, and how a written path becomes the workspace-relative path of the note.
import type { CalendarEvent } from "@/lib/calendar";

export const RESEARCH_ONTOLOGY_TITLE = "## 워크스페이스 온톨로지 컨텍스트 (관련 지식 — 조사·기록에 활용)";
export const DAILY_ONTOLOGY_TITLE = "## 워크스페이스 온톨로지 컨텍스트 (관련 엔티티 — 작성 근거로 활용)";

const two = (n: number) => String(n).padStart(2, "0");

/** A local date as "YYYY-MM-DD". */
export function localDay(d: Date): string {
  return `${String(d.getFullYear()).padStart(4, "0")}-${two(d.getMonth() + 1)}-${two(d.getDate())}`;
}

/** A moment as local "YYYY-MM-DD HH:MM"; "" when it cannot be read. */
function localMinute(iso: string): string {
  const d = new Date(iso);
  return Number.isNaN(d.getTime()) ? "" : `${localDay(d)} ${two(d.getHours())}:${two(d.getMinutes())}`;
}

const quoted = (s: string) => `"${s.replace(/\s+/g, " ").trim()}"`;

export interface ResearchPromptInput {
  cleanTitle: string;
  directive: string;
  date: string;
  root: string;
  workspaceName: string;
  ontology: string;
}

/** The research agent's prompt: the reminder, the tasks, and the ontology block when there is one. */
export function researchPrompt(p: ResearchPromptInput): string {
  const lines = [
    "당신은 사용자의 미리알림(리마인더)에 딸린 곁가지 작업을 처리하는 조사 에이전트입니다.",
    "",
    `미리알림 제목: ${quoted(p.cleanTitle)}`,
    `부가 지시: ${quoted(p.directive)}`,
    `오늘 날짜: ${p.date}`,
    `작업 폴더(워크스페이스): ${p.root} (${p.workspaceName})`,
    "",
    "할 일:",
    "1. 검색 도구로 웹을 검색해 최신의 정확한 정보(공식 전화번호, 주소, 영업시간, 공식 웹사이트 등)를 찾으세요. 공식·1차 출처를 우선하세요.",
    `2. 워크스페이스에 새 Markdown 노트 하나를 만드세요. 파일 이름은 주제를 나타내는 한국어로 짓고(예: "${p.cleanTitle.replace(/[\\/]/g, " ").trim()}.md"), 같은 이름의 파일이 이미 있으면 덮어쓰지 말고 날짜를 덧붙이세요.`,
    '3. 노트는 한국어로, 핵심 사실을 굵게 먼저 쓰고, 이어서 설명, 마지막에 출처 링크 목록을 두세요. 확실하지 않은 사실은 "확인 필요"로 표시하고 근거 링크를 붙이세요.',
    "4. 다른 파일은 바꾸지 말고, 코드를 실행하지 말고, 아무것도 지우지 마세요.",
    "5. 마지막에 만든 노트의 워크스페이스 기준 상대 경로와 한 줄 요약으로 끝내세요.",
  ];
  if (p.ontology.trim()) lines.push("", RESEARCH_ONTOLOGY_TITLE, p.ontology.trim());
  return lines.join("\n");
}

export interface DailyReminder {
  title: string;
  dueIso?: string;
  overdue?: boolean;
}

export interface DailyNoteRequest {
  /** Local "YYYY-MM-DD". */
  date: string;
  /** "Daily/<date>.md". */
  relPath: string;
  events: readonly CalendarEvent[];
  reminders: readonly DailyReminder[];
  todos: readonly string[];
}

/** One event's line: "종일 · title", "HH:MM · title" for a timed start, else the title. */
export function eventLine(e: Pick<CalendarEvent, "title" | "startIso" | "allDay">): string {
  if (e.allDay) return `종일 · ${e.title}`;
  const timed = /T(\d{2}):(\d{2})/.test(e.startIso);
  const d = new Date(e.startIso);
  return timed && !Number.isNaN(d.getTime()) ? `${two(d.getHours())}:${two(d.getMinutes())} · ${e.title}` : e.title;
}

/** One reminder's line: the title, " (기한 YYYY-MM-DD HH:MM)" with a due date, " [지남]" when overdue. */
export function reminderLine(r: DailyReminder): string {
  const due = r.dueIso ? localMinute(r.dueIso) : "";
  return `${r.title}${due ? ` (기한 ${due})` : ""}${r.overdue ? " [지남]" : ""}`;
}

export interface DailyPromptInput {
  request: DailyNoteRequest;
  root: string;
  workspaceName: string;
  /** The sticky-note focus block ("" without items). */
  focus: string;
  ontology: string;
}

/** The daily-note agent's prompt. */
export function dailyNotePrompt(p: DailyPromptInput): string {
  const { request } = p;
  const lines = [
    "당신은 사용자의 데일리 노트를 작성하는 에이전트입니다.",
    "",
    `오늘 날짜: ${request.date}`,
    `작업 폴더(워크스페이스): ${p.root} (${p.workspaceName})`,
  ];
  if (p.focus.trim()) lines.push("", p.focus.trim());
  lines.push("");
  if (request.events.length) lines.push("오늘 일정:", ...request.events.map((e) => `- ${eventLine(e)}`));
  else lines.push("오늘 일정: (없음)");
  if (request.reminders.length) lines.push("", "미리알림:", ...request.reminders.map((r) => `- ${reminderLine(r)}`));
  if (request.todos.length) lines.push("", "진행 중 할 일:", ...request.todos.map((t) => `- ${t}`));
  lines.push(
    "",
    "할 일:",
    "1. 오늘의 항목을 읽고, 도움이 되면 읽기 도구로 최근 노트와 관련 자료도 살펴보세요.",
    "2. 핫 항목이 있으면 노트를 그 항목들 중심으로 짜세요. 항목 이름만 옮기지 말고 항목마다 준비할 것, 다음 단계, 관련 일정을 적으세요.",
    "3. 스스로 판단해 오늘 하루를 준비하는 데 가장 쓸모 있는 한국어 Markdown 본문을 쓰세요. 일반론이 아니라 구체적으로 쓰세요.",
    `4. 파일 ${request.relPath} 에 저장하세요. 파일이 이미 있으면 지우지 말고 그 내용을 살려 이어서 보완하세요. 맨 위 제목은 "# ${request.date}" 입니다.`,
    "5. 다른 파일은 건드리지 말고, 코드를 실행하지 말고, 아무것도 지우지 마세요.",
    "6. 마지막에 파일의 워크스페이스 기준 상대 경로와 한 줄 요약으로 끝내세요.",
  );
  if (p.ontology.trim()) lines.push("", DAILY_ONTOLOGY_TITLE, p.ontology.trim());
  return lines.join("\n");
}

const WRITE_TOOL = /write|edit|create|patch|apply|save|notebook/i;
const ABSOLUTE = /^(?:\/|~\/|[A-Za-z]:[\\/])/;

/** The path a tool event says was written: a writing tool's absolute path, else null. */
export function writtenPath(name: string, detail: string | undefined): string | null {
  const path = detail?.trim() ?? "";
  return WRITE_TOOL.test(name) && ABSOLUTE.test(path) ? path : null;
}

/** A written path relative to the root: the root and "/" taken off, else only its last component. */
export function relativeToRoot(root: string, path: string): string {
  const clean = path.replace(/\\/g, "/");
  const base = root.replace(/\\/g, "/").replace(/\/+$/, "");
  if (base && clean.startsWith(`${base}/`)) return clean.slice(base.length + 1);
  return clean.split("/").filter(Boolean).pop() ?? "";
}

/** The research note among the written paths: the last ".md" one, else the last one; null when none. */
export function researchNote(written: readonly string[]): string | null {
  return [...written].reverse().find((p) => /\.md$/i.test(p)) ?? written[written.length - 1] ?? null;
}

/** The daily note among the written paths (relative): the target, else the last ".md" one, else the target. */
export function dailyNote(writtenRel: readonly string[], target: string): string {
  if (writtenRel.includes(target)) return target;
  return [...writtenRel].reverse().find((p) => /\.md$/i.test(p)) ?? target;
}
