import type { Texts } from "./types";

// The link digest's status of a link whose summary failed without a message.
export const DIGEST: Texts = {
  "agentscreen.links.failed": ["Analysis failed", "분석 실패", "分析に失敗しました"],
};
