import type { Texts } from "./types";

// The agent hub's texts beside the dictionary: the label of each kind of AI run in the run log.
export const AGENT_HUB: Texts = {
  "activitylog.kind.master-cycle": ["Master reasoning", "마스터 추론", "マスター推論"],
  "activitylog.kind.inbox-run": ["Inbox analysis", "받은함 분석", "インボックス分析"],
  "activitylog.kind.focus-agenda": ["Focus agenda", "포커스 정리", "フォーカス整理"],
  "activitylog.kind.change-advisor": ["AI Advisor", "AI Advisor", "AI Advisor"],
  "activitylog.kind.work-trend": ["Work-trend briefing", "작업 추세 브리핑", "作業トレンドのブリーフィング"],
  "activitylog.kind.comment-answer": ["Comment answer", "코멘트 답변", "コメントへの回答"],
  "activitylog.kind.capability-run": ["Autonomous workflow run", "워크플로 자율 처리", "ワークフローの自律実行"],
  "activitylog.kind.autorun-screen": ["Auto-run screening", "자동실행 심사", "自動実行の審査"],
  "activitylog.kind.task-run": ["Task run", "태스크 실행", "タスク実行"],
  "activitylog.kind.goal-plan": ["Goal orchestration", "목표 오케스트레이션", "目標のオーケストレーション"],
  "activitylog.kind.team-rec": ["Team recommendation", "팀 추천", "チームの推薦"],
  "activitylog.kind.ontology": ["Ontology extraction", "온톨로지 추출", "オントロジー抽出"],
  "activitylog.kind.ontology-schema": ["Object schema extraction", "오브젝트 스키마 추출", "オブジェクトスキーマ抽出"],
  "activitylog.kind.mindmap-refs": ["Mind map related items", "마인드맵 관련 항목", "マインドマップの関連項目"],
  "activitylog.kind.mindmap-review": ["Mind map node review", "마인드맵 노드 리뷰", "マインドマップノードのレビュー"],
  "activitylog.kind.review": ["AI review", "AI 리뷰", "AI レビュー"],
  "activitylog.kind.transcription": ["Transcription", "음성 전사", "文字起こし"],
  "activitylog.kind.link-digest": ["Link digest", "링크 다이제스트", "リンクダイジェスト"],
  "activitylog.kind.reminder-research": ["Reminder research", "리마인더 조사", "リマインダー調査"],
  "activitylog.kind.daily-note": ["Daily note", "데일리 노트", "デイリーノート"],
  "activitylog.kind.scheduled": ["Scheduled run", "예약 실행", "スケジュール実行"],
  "activitylog.kind.workspace-analyze": ["Workspace analysis", "워크스페이스 분석", "ワークスペース分析"],
  "activitylog.kind.chat": ["AI chat", "AI 챗", "AI チャット"],
  "activitylog.kind.other": ["Other", "기타", "その他"],
};
