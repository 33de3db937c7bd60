import type { Texts } from "./types";

// The inbox panel's texts beside the dictionary's inbox keys.
export const INBOX_PANEL: Texts = {
  "inbox.activity.empty": ["No activity logged yet.", "아직 기록된 활동이 없습니다.", "記録されたアクティビティはまだありません。"],
  "inbox.activity.filterAria": ["Filter by agent", "에이전트별 보기", "エージェントで絞り込む"],
  "inbox.activity.emptyFiltered": ["No activity from this agent.", "이 에이전트의 활동이 없습니다.", "このエージェントのアクティビティはありません。"],
  "inbox.deleteAll.hint": ["Hide every suggestion for today", "오늘은 모든 제안을 숨깁니다", "今日はすべての提案を非表示にします"],
  "inbox.deleteToday.hint": ["Delete and hide this suggestion for today", "삭제하고 오늘은 다시 표시하지 않습니다", "削除して今日は再表示しません"],
  "inbox.result.started": ["Started", "시작됨", "開始しました"],
  "inbox.tabs.aria": ["Inbox views", "인박스 보기", "インボックスの表示"],
};
