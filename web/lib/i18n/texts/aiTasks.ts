import type { Texts } from "./types";

// The messages of the AI text tasks (a note's or a page's AI edit, the git views' drafts): an empty
// answer, a pull request without a title, a CLI agent run without a workspace or without a result.
export const AI_TASKS: Texts = {
  "ai.task.label.edit": ["AI edit", "AI 편집", "AI 編集"],
  "ai.task.label.commit": ["AI commit message", "AI 커밋 메시지", "AI コミットメッセージ"],
  "ai.task.label.pr": ["AI PR message", "AI PR 메시지", "AI PR メッセージ"],
  "ai.task.emptyAnswer": ["The AI returned an empty response.", "AI가 빈 응답을 반환했습니다.", "AI から空の応答が返されました。"],
  "ai.task.noPrTitle": ["The AI returned no PR title.", "AI가 PR 제목을 반환하지 않았습니다.", "AI が PR タイトルを返しませんでした。"],
  "ai.task.cliNeedsWorkspace": [
    "{label} (CLI agent) needs a workspace. Run it in the desktop app.",
    "{label}(CLI 에이전트)에는 워크스페이스가 필요합니다. 데스크톱 앱에서 실행하세요.",
    "{label}（CLI エージェント）にはワークスペースが必要です。デスクトップアプリで実行してください。",
  ],
  "ai.task.cliNoResult": [
    "{label} (CLI agent) returned no result. Check that Claude Code is logged in.",
    "{label}(CLI 에이전트)이 결과를 반환하지 않았습니다. Claude Code 로그인 상태를 확인하세요.",
    "{label}（CLI エージェント）が結果を返しませんでした。Claude Code のログイン状態を確認してください。",
  ],
};
