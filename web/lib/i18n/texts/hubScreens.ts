import type { Texts } from "./types";

// The agent hub's Workflows, Skills and Scheduled screens: their confirmations.
export const HUB_SCREENS: Texts = {
  "agentscreen.workflow.deleteConfirm": ["Delete the workflow “{name}”?", "워크플로 “{name}”을(를) 삭제할까요?", "ワークフロー「{name}」を削除しますか？"],
  "agentscreen.skill.deleteConfirm": ["Delete the skill “{name}”?", "스킬 “{name}”을(를) 삭제할까요?", "スキル「{name}」を削除しますか？"],
  "agentscreen.scheduled.deleteConfirm": ["Delete the schedule “{name}”?", "예약 “{name}”을(를) 삭제할까요?", "スケジュール「{name}」を削除しますか？"],
};
