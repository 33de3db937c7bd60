// "Find related items" of a mind-map topic: one chat call that picks, among the candidates the
// host gathered, at most 6 items related to the topic (each with why, in at most 120 characters)
// and may propose a memo (at most 600 characters) and a due date for the topic. Nothing is asked
// for a CLI agent, a profile that cannot call, no candidates or a blank title; any failure
// answers the empty result.
import { chatComplete, isCliProvider, isUsableProfile, type ModelCallSettings } from "@/lib/ai";
import type { AiSuggestAnswer, AiSuggestion, Candidate, SuggestRequest } from "@/lib/mindmap";

export const MAX_SUGGESTIONS = 6;
export const MAX_REASON = 120;
export const MAX_NOTE = 600;
const MAX_OUTPUT_TOKENS = 1_200;

const EMPTY: AiSuggestAnswer = { suggestions: [] };

export const FIND_SYSTEM_PROMPT = [
  "너는 마인드맵 토픽과 관련된 워크스페이스 항목(노트, 파일, 마인드맵, 미리알림, 일정, 연락처)을 고르는 도우미다.",
  "반드시 주어진 후보 목록의 id 중에서만 고르고, 토픽과 분명히 관련된 것만 최대 6개 골라라. 없으면 빈 목록을 답하라.",
  "토픽에 덧붙일 메모(600자 이내)와 마감일(YYYY-MM-DD)은 후보의 내용이 분명히 뒷받침할 때만 제안하라.",
  '설명 없이 JSON 객체 하나만 답하라: {"suggestions":[{"ref":"<후보 id>","label":"<짧은 이름>","kind":"<후보 종류>","reason":"<120자 이내 이유>"}],"enrichment":{"note":"<메모>","dueDate":"YYYY-MM-DD"}}',
].join("\n");

function candidateLine(c: Candidate): string {
  const extra = [
    c.snippet ? `— ${c.snippet.replace(/\s+/g, " ").trim()}` : "",
    c.listName ? `목록: ${c.listName}` : "",
    c.startIso ? `시작: ${c.startIso}` : "",
    c.location ? `장소: ${c.location}` : "",
  ]
    .filter((t) => t !== "")
    .join(" ");
  return `[${c.id}] (${c.kind}) ${c.title}${extra ? ` ${extra}` : ""}`;
}

/** The user message: the topic with its neighbours and memo, its words, and one line per candidate. */
export function findMessage(request: SuggestRequest): string {
  const { context: ctx } = request;
  const lines = [`토픽: ${ctx.title.trim()}`];
  if (ctx.parentTitle) lines.push(`상위 토픽: ${ctx.parentTitle}`);
  if (ctx.siblingTitles?.length) lines.push(`형제 토픽: ${ctx.siblingTitles.join(", ")}`);
  if (ctx.childTitles?.length) lines.push(`하위 토픽: ${ctx.childTitles.join(", ")}`);
  if (ctx.note?.trim()) lines.push(`메모: ${ctx.note.trim()}`);
  if (request.terms.length) lines.push(`핵심어: ${request.terms.join(", ")}`);
  lines.push("", "후보:", ...request.candidates.map(candidateLine));
  return lines.join("\n");
}

/** The first JSON object in a model's text (a fenced block or prose around it allowed). */
function jsonObject(text: string): Record<string, unknown> | null {
  const start = text.indexOf("{");
  const end = text.lastIndexOf("}");
  if (start < 0 || end <= start) return null;
  try {
    const v: unknown = JSON.parse(text.slice(start, end + 1));
    return typeof v === "object" && v !== null && !Array.isArray(v) ? (v as Record<string, unknown>) : null;
  } catch {
    return null;
  }
}

const str = (v: unknown) => (typeof v === "string" ? v.trim() : "");

function isCalendarDate(text: string): boolean {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  if (!m) return false;
  const d = new Date(Date.UTC(Number(m[1]), Number(m[2]) - 1, Number(m[3])));
  return d.getUTCFullYear() === Number(m[1]) && d.getUTCMonth() === Number(m[2]) - 1 && d.getUTCDate() === Number(m[3]);
}

/** The answer kept: at most 6 suggestions with a ref (each once), reasons and the memo cut, a valid due date only. */
export function readFindAnswer(text: string): AiSuggestAnswer {
  const json = jsonObject(text);
  if (!json) return EMPTY;
  const seen = new Set<string>();
  const suggestions: AiSuggestion[] = [];
  for (const s of Array.isArray(json.suggestions) ? json.suggestions : []) {
    if (suggestions.length >= MAX_SUGGESTIONS) break;
    if (typeof s !== "object" || s === null) continue;
    const r = s as Record<string, unknown>;
    const ref = str(r.ref);
    if (ref === "" || seen.has(ref)) continue;
    seen.add(ref);
    suggestions.push({ ref, label: str(r.label), kind: str(r.kind), reason: str(r.reason).slice(0, MAX_REASON) });
  }
  const raw = typeof json.enrichment === "object" && json.enrichment !== null ? (json.enrichment as Record<string, unknown>) : {};
  const note = str(raw.note).slice(0, MAX_NOTE);
  const dueDate = str(raw.dueDate);
  const enrichment = { ...(note ? { note } : {}), ...(isCalendarDate(dueDate) ? { dueDate } : {}) };
  return Object.keys(enrichment).length ? { suggestions, enrichment } : { suggestions };
}

/** The related items of a topic among the candidates; the empty result when nothing may be asked or the call fails. */
export async function find(settings: ModelCallSettings, request: SuggestRequest): Promise<AiSuggestAnswer> {
  if (isCliProvider(settings.provider) || !isUsableProfile(settings)) return EMPTY;
  if (request.candidates.length === 0 || request.context.title.trim() === "") return EMPTY;
  try {
    const answer = await chatComplete(settings, {
      system: FIND_SYSTEM_PROMPT,
      messages: [{ role: "user", content: findMessage(request) }],
      maxTokens: MAX_OUTPUT_TOKENS,
    });
    return readFindAnswer(answer.text);
  } catch {
    return EMPTY;
  }
}
