import type { Texts } from "./types";

// The AI review's menu items and notices.
export const REVIEW: Texts = {
  "review.menu": ["AI review", "AI 리뷰", "AI レビュー"],
  "review.menu.hint": [
    "Let AI review this note with the related documents, reminders and the knowledge graph.",
    "관련 문서, 미리알림, 지식 그래프와 함께 이 노트를 AI가 검토합니다.",
    "関連ドキュメント、リマインダー、ナレッジグラフとあわせて、このノートを AI がレビューします。",
  ],
  "review.secret": ["A secret note is never sent to AI.", "비밀 노트는 AI에 보내지 않습니다.", "シークレットノートは AI に送信されません。"],
  "review.busy": ["Another AI review is running. Try again when it finishes.", "다른 AI 리뷰가 진행 중입니다. 끝난 뒤 다시 시도하세요.", "別の AI レビューを実行中です。終わってからもう一度お試しください。"],
  "review.started": ["Reviewing “{title}”…", "“{title}” 리뷰 중…", "「{title}」をレビュー中…"],
  "review.nothing": ["The review of “{title}” found nothing to add.", "“{title}” 리뷰에서 더할 내용을 찾지 못했습니다.", "「{title}」のレビューでは追加する内容が見つかりませんでした。"],
};
