// "Edit with AI" for a reminder of the agenda: one model call (an API profile) turns the user's
// instruction into changes of the reminder's title, due time and notes; the due time is read in
// the current local offset (18:00 when only a day is given; an empty text removes it).
import { isCliProvider, type ModelCallSettings } from "@/lib/ai";
import { remindersClient, type ReminderChanges } from "@/lib/reminders";

import { askHub, currentModel, dataBlock, DATA_RULE, readObjectOrNull, type HubModel } from "../master";
import { localIsoStamp } from "../inbox/model";
import type { FocusItem } from "./model";
import { patchFocusItem } from "./store";

export const EDIT_MAX_TOKENS = 400;

export const EDIT_SYSTEM = [
  "당신은 사용자의 지시에 따라 미리알림 하나를 고치는 비서예요.",
  '한 개의 JSON 객체로만 답하세요: {"title"?: "...", "due"?: "YYYY-MM-DD" | "YYYY-MM-DDTHH:mm" | "", "notes"?: "...", "summary": "..."}.',
  "바꿀 것만 넣으세요. due는 현지 시각으로 쓰고, 마감을 없애라는 지시면 빈 문자열로 답하세요. summary는 한 줄 요약이에요.",
  DATA_RULE,
].join("\n");

export type EditOutcome = { kind: "no-ai" } | { kind: "nothing" } | { kind: "failed" } | { kind: "applied"; summary: string };

/** A due text in local time as an ISO time with the local offset; "" stays "" (removal); null when unreadable. */
export function localDue(text: string): string | null {
  const t = text.trim();
  if (t === "") return "";
  const m = /^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2}))?/.exec(t);
  if (!m) return null;
  const [y, mo, d] = [Number(m[1]), Number(m[2]) - 1, Number(m[3])];
  const [h, mi] = m[4] ? [Number(m[4]), Number(m[5])] : [18, 0];
  const at = new Date(y, mo, d, h, mi, 0, 0);
  if (Number.isNaN(at.getTime()) || at.getMonth() !== mo) return null;
  return localIsoStamp(at);
}

/** The changes the answer asks for; null when it asks for none. */
export function readEdit(answer: string, item: FocusItem): { changes: ReminderChanges; summary: string } | null {
  const obj = readObjectOrNull(answer);
  if (!obj) return null;
  const changes: ReminderChanges = {};
  if (typeof obj.title === "string" && obj.title.trim() && obj.title.trim() !== item.title) changes.title = obj.title.trim();
  if (typeof obj.due === "string") {
    const due = localDue(obj.due);
    if (due !== null && due !== (item.dueIso ?? "")) changes.dueIso = due;
  }
  if (typeof obj.notes === "string" && obj.notes.trim() !== (item.detail ?? "")) changes.notes = obj.notes.trim();
  if (Object.keys(changes).length === 0) return null;
  return { changes, summary: typeof obj.summary === "string" ? obj.summary.trim() : "" };
}

/** Applies the instruction to the reminder of `item`. */
export async function editReminderWithAi(
  settings: ModelCallSettings | null,
  item: FocusItem,
  instruction: string,
  options: { now?: number; model?: HubModel; update?: (id: string, changes: ReminderChanges) => Promise<void> } = {},
): Promise<EditOutcome> {
  if (!settings?.provider || isCliProvider(settings.provider)) return { kind: "no-ai" };
  if (!item.sourceId || !instruction.trim()) return { kind: "nothing" };
  const now = options.now ?? Date.now();
  const user = [
    `현재 시각: ${localIsoStamp(now)}`,
    dataBlock("미리알림", [`제목: ${item.title}`, `마감: ${item.dueIso ?? "없음"}`, `메모: ${item.detail ?? ""}`].join("\n")),
    `사용자 지시: ${instruction.trim()}`,
  ].join("\n\n");
  let answer: string;
  try {
    answer = await askHub(settings, { system: EDIT_SYSTEM, user, maxTokens: EDIT_MAX_TOKENS }, options.model ?? currentModel());
  } catch {
    return { kind: "failed" };
  }
  const edit = readEdit(answer, item);
  if (!edit) return { kind: "nothing" };
  try {
    await (options.update ?? remindersClient.update)(item.sourceId, edit.changes);
  } catch {
    return { kind: "failed" };
  }
  patchFocusItem(item.id, {
    ...(edit.changes.title ? { title: edit.changes.title } : {}),
    ...(edit.changes.notes !== undefined ? { detail: edit.changes.notes } : {}),
    ...(edit.changes.dueIso !== undefined ? { dueIso: edit.changes.dueIso } : {}),
  });
  return { kind: "applied", summary: edit.summary };
}
