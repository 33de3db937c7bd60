import type { Texts } from "./types";

// The goal runs' notices.
export const GOALS: Texts = {
  "goalrun.noAi": [
    "Goal saved. Set up an AI provider in settings to draft a plan automatically.",
    "목표를 저장했습니다. 계획 초안을 자동으로 만들려면 설정에서 AI 제공자를 설정하세요.",
    "目標を保存しました。計画の下書きを自動で作成するには、設定で AI プロバイダーを設定してください。",
  ],
  "goalrun.cliOnly": [
    "Goals planned by a claude / codex CLI agent run only in the desktop app.",
    "claude / codex CLI 에이전트가 계획하는 목표는 데스크톱 앱에서만 실행됩니다.",
    "claude / codex CLI エージェントが計画する目標はデスクトップアプリでのみ実行できます。",
  ],
  "goalrun.teamFirst": [
    "Set up an agent team first — recommending one now. Accept the proposed agents (or add your own), then run the goal again.",
    "먼저 에이전트 팀을 구성하세요 — 지금 팀을 추천하고 있습니다. 제안된 에이전트를 수락하거나 직접 추가한 뒤 목표를 다시 실행하세요.",
    "先にエージェントチームを用意してください — いまチームを推薦しています。提案されたエージェントを承認する(または自分で追加する)と、目標をもう一度実行できます。",
  ],
};
