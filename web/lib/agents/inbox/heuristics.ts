// The inbox analysis's fixed cards: overdue to-dos, today's events, the ontology's indexing, the
// team, the root folder's clutter and empty notes, each from a count of the workspace snapshot.
import type { CalendarEvent } from "@/lib/calendar";
import type { Reminder } from "@/lib/reminders";

import { byPriority, localDate, type InboxSuggestion } from "./model";

export interface HeuristicInput {
  noteCount: number;
  rootNoteCount: number;
  folderCount: number;
  emptyNoteCount: number;
  hasTeam: boolean;
  overdue: readonly Reminder[];
  eventsToday: readonly CalendarEvent[];
  /** The ontology's object count; undefined when the graph is not available. */
  ontologyObjects?: number;
  pendingDocs?: number;
  analysedDocs?: number;
}

const examples = (titles: readonly string[]) => `예: ${titles.slice(0, 3).join(", ")}${titles.length > 3 ? " 외" : ""}`;

/** The local "HH:MM" of an ISO time, or the text as it is. */
function clock(iso: string): string {
  const t = Date.parse(iso);
  if (!Number.isFinite(t)) return iso;
  const d = new Date(t);
  return `${String(d.getHours()).padStart(2, "0")}:${String(d.getMinutes()).padStart(2, "0")}`;
}

const dueDay = (r: Reminder) => (r.dueIso && Number.isFinite(Date.parse(r.dueIso)) ? localDate(Date.parse(r.dueIso)) : "");

/** The heuristic cards (status new, `createdAt` now), by priority. */
export function heuristicSuggestions(input: HeuristicInput, now: number = Date.now()): InboxSuggestion[] {
  const createdAt = new Date(now).toISOString();
  const card = (s: Omit<InboxSuggestion, "status" | "createdAt">): InboxSuggestion => ({ ...s, status: "new", createdAt });
  const out: InboxSuggestion[] = [];
  if (input.overdue.length > 0) {
    const list = input.overdue.slice(0, 20);
    out.push(
      card({
        id: "due-reminders",
        kind: "reminder",
        title: `기한이 지난 할 일 ${input.overdue.length}건`,
        detail: `${examples(input.overdue.map((r) => r.title))}. 오늘 처리하거나 일정을 다시 잡아보세요.`,
        priority: 90,
        action: { type: "open-reminders" },
        sources: list.map((r) => ({
          kind: "reminder" as const,
          label: r.title.slice(0, 120) || "할 일",
          ...(dueDay(r) ? { detail: `기한 ${dueDay(r)}` } : {}),
        })),
        brief: {
          subject: "기한이 지난 미완료 할 일 처리 또는 일정 재조정",
          owner: "사용자",
          items: list.map((r) => ({ label: r.title.slice(0, 160) || "할 일", ...(dueDay(r) ? { subject: `기한 ${dueDay(r)}` } : {}) })),
        },
      }),
    );
  }
  if (input.eventsToday.length > 0) {
    const list = input.eventsToday.slice(0, 20);
    out.push(
      card({
        id: "today-events",
        kind: "calendar",
        title: `오늘 일정 ${input.eventsToday.length}건`,
        detail: `${examples(input.eventsToday.map((e) => e.title))}. 데일리 노트에 준비사항을 정리해 보세요.`,
        priority: 80,
        action: { type: "create-daily" },
        sources: list.map((e) => ({
          kind: "calendar" as const,
          label: e.title.slice(0, 120) || "일정",
          detail: e.allDay ? "하루 종일" : clock(e.startIso),
        })),
        brief: {
          subject: "오늘 예정된 일정 준비",
          owner: "사용자",
          items: list.map((e) => ({ label: e.title.slice(0, 160) || "일정", subject: e.allDay ? "하루 종일" : clock(e.startIso) })),
        },
      }),
    );
  }
  const objects = input.ontologyObjects;
  if (objects !== undefined) {
    if (objects === 0 && input.noteCount >= 3) {
      out.push(
        card({
          id: "ontology-index",
          kind: "ontology-index",
          title: "온톨로지 인덱싱하기",
          detail: `노트 ${input.noteCount}개가 있지만 아직 온톨로지 객체가 없어요. 지식 그래프로 인덱싱해 보세요.`,
          priority: 70,
          action: { type: "run-ontology" },
        }),
      );
    } else if (objects > 0 && input.pendingDocs !== undefined) {
      const pending = input.pendingDocs;
      const analysed = input.analysedDocs ?? 0;
      if (pending >= 10 || (pending >= 3 && analysed > 0 && pending / analysed >= 0.2)) {
        out.push(
          card({
            id: "ontology-index",
            kind: "ontology-index",
            title: "온톨로지 다시 인덱싱하기",
            detail: `분석한 뒤 바뀐 문서가 ${pending}개 있어요. 온톨로지를 다시 인덱싱해 최신 상태로 맞춰 보세요.`,
            priority: 60,
            action: { type: "run-ontology" },
          }),
        );
      }
    }
  }
  if (!input.hasTeam) {
    out.push(
      card({
        id: "team-setup",
        kind: "team-setup",
        title: "에이전트 팀 구성하기",
        detail: "아직 팀 멤버가 0명이에요. 역할별 에이전트를 추가하면 일을 나눠 맡길 수 있어요.",
        priority: 55,
        action: { type: "open-settings", section: "team" },
      }),
    );
  }
  if (input.rootNoteCount >= 15 && input.folderCount <= 2) {
    out.push(
      card({
        id: "folder-cleanup",
        kind: "folder-cleanup",
        title: "폴더 정리하기",
        detail: `루트에 노트 ${input.rootNoteCount}개가 있고 폴더는 ${input.folderCount}개뿐이에요. 주제별 폴더로 나눠 보세요.`,
        priority: 45,
        action: { type: "add-todo", title: "워크스페이스 노트를 주제별 폴더로 정리하기" },
      }),
    );
  }
  if (input.emptyNoteCount >= 5) {
    out.push(
      card({
        id: "empty-notes",
        kind: "folder-cleanup",
        title: "빈 노트 정리하기",
        detail: `비어 있는 노트가 ${input.emptyNoteCount}개 있어요. 내용을 채우거나 지워 보세요.`,
        priority: 35,
        action: { type: "add-todo", title: "비어 있는 노트 정리(작성 또는 삭제)하기" },
      }),
    );
  }
  return out.sort(byPriority);
}
