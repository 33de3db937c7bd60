// The decision map of an advisor comment: evidence, decision, impact and the next step, read from
// its advice record or, for older comments without one, from the text itself (Korean, English
// and Japanese wording), with the notes it refers to.
import type { Advice } from "./model";

export interface MapReference {
  label: string;
  /** The wiki-link target or the relPath it opens. */
  target: string;
}

export interface DecisionMap {
  evidence: string;
  decision: string;
  impact: string;
  next: string;
  references: MapReference[];
}

/** Wiki links that are not embeds: [[target]] or [[target|alias]]. */
const WIKI = /(?<!!)\[\[([^\]|\r\n]+?)(?:\|([^\]\r\n]*))?\]\]/g;

export function plainWikiLinks(text: string): MapReference[] {
  const out: MapReference[] = [];
  for (const m of text.matchAll(WIKI)) {
    const target = m[1].trim();
    if (!target || out.some((r) => r.target === target)) continue;
    out.push({ target, label: m[2]?.trim() || target });
  }
  return out;
}

const RELATED_LINE = /^\s*[-*]?\s*(관련|related|関連)\s*[:：]/i;
const LABELLED = /^\s*[-*]?\s*([^:：]{1,20}?)\s*[:：]\s*(.*)$/;

const STAGE_LABELS: Array<["impact" | "next" | "evidence", string[]]> = [
  ["impact", ["영향", "위험", "impact", "risk", "影響", "リスク"]],
  ["next", ["다음", "다음 행동", "필요", "next", "next action", "action", "次", "次の対応", "対応"]],
  ["evidence", ["근거", "이유", "evidence", "reason", "根拠", "理由"]],
];

function stageOf(label: string): "impact" | "next" | "evidence" | null {
  const l = label.replace(/\*+/g, "").trim().toLowerCase();
  for (const [stage, labels] of STAGE_LABELS) if (labels.includes(l)) return stage;
  return null;
}

const NEXT_WORDS = ["해야", "필요", "확인해야", "검토해야", "연결해야", "정리해야", "추적해야", "통합해야", "전환해야", "확정해야", "should", "must", "need", "verify", "review", "connect", "必要", "確認", "対応"];
const SOFT_NEXT_WORDS = ["권장", "추천", "recommend", "推奨"];
const IMPACT_WORDS = ["영향", "위험", "문제", "오류", "중복", "한계", "부족", "상충", "폐기", "오인", "누락", "impact", "risk", "error", "duplicate", "limit", "conflict", "影響", "リスク", "問題", "重複"];
const CONNECTIVE = /^(.*?(?:으므로|므로|때문에|따라서))\s*(.+)$/;

const has = (s: string, words: readonly string[]) => {
  const l = s.toLowerCase();
  return words.some((w) => l.includes(w));
};

/** Sentences: split after . ! ? 。 ！ ？ followed by white space or the end, and at line breaks. */
export function sentences(text: string): string[] {
  return text
    .split(/\r?\n/)
    .flatMap((line) => line.split(/(?<=[.!?。！？])(?:\s+|$)/))
    .map((s) => s.trim())
    .filter((s) => s !== "");
}

const stripHeadline = (s: string) =>
  s
    .replace(/^#{1,6}\s+/, "")
    .replace(/^\*\*(.*?)\*\*\s*$/, "$1")
    .replace(/^\*\*/, "")
    .replace(/\*\*$/, "")
    .trim();

/** The decision map read from a comment's text. */
export function readDecisionText(text: string): DecisionMap {
  const references = plainWikiLinks(text);
  const labelled: Record<"impact" | "next" | "evidence", string[]> = { impact: [], next: [], evidence: [] };
  const plain: string[] = [];
  for (const raw of text.split(/\r?\n/)) {
    const line = raw.trim();
    if (line === "" || RELATED_LINE.test(line)) continue;
    const m = LABELLED.exec(line);
    const stage = m ? stageOf(m[1]) : null;
    if (m && stage) {
      if (m[2].trim()) labelled[stage].push(m[2].trim());
      continue;
    }
    plain.push(line);
  }
  let decision = "";
  let rest: string[] = [];
  if (plain.length > 0) {
    const head = plain[0];
    if (/^#{1,6}\s/.test(head) || head.startsWith("**")) {
      decision = stripHeadline(head);
      rest = sentences(plain.slice(1).join("\n"));
    } else {
      const all = sentences(plain.join("\n"));
      decision = all[0] ?? "";
      rest = all.slice(1);
    }
  }
  if (decision === "") decision = "AI Advisor";

  const nextSentence = [...rest].reverse().find((s) => has(s, NEXT_WORDS)) ?? [...rest].reverse().find((s) => has(s, SOFT_NEXT_WORDS));
  let nextImpact = "";
  let nextStep = "";
  if (nextSentence) {
    const c = CONNECTIVE.exec(nextSentence);
    if (c) {
      nextImpact = c[1].trim();
      nextStep = c[2].trim();
    } else nextStep = nextSentence;
  }
  let remaining = rest.filter((s) => s !== nextSentence);
  const impactSentence = remaining.find((s) => has(s, IMPACT_WORDS)) ?? "";
  const impact = labelled.impact.join(" ") || nextImpact || impactSentence;
  if (impact === impactSentence && impactSentence !== "") remaining = remaining.filter((s) => s !== impactSentence);
  let next = labelled.next.join(" ") || nextStep;
  if (!next && remaining.length > 1) {
    next = remaining[remaining.length - 1];
    remaining = remaining.slice(0, -1);
  }
  const evidence = labelled.evidence.join(" ") || remaining.join(" · ");
  return { evidence, decision, impact, next, references };
}

/** The decision map of an advice record. */
export function readDecisionAdvice(advice: Advice): DecisionMap {
  const evidence = advice.evidence
    .map((e) => `- ${e.ref.relPath ? `[[${e.ref.relPath.replace(/\.md$/i, "")}]]` : e.ref.label} — ${e.fact}`)
    .join("\n");
  const references: MapReference[] = [];
  for (const r of [...advice.related, ...advice.evidence.map((e) => e.ref)]) {
    if (!r.relPath || references.some((x) => x.target === r.relPath)) continue;
    references.push({ target: r.relPath, label: r.label || r.relPath });
  }
  return { evidence, decision: advice.conclusion, impact: advice.impact ?? "", next: advice.nextAction, references };
}

const CHECK_REQUEST =
  /(?:(?:확인|검토|점검|대조)(?:하세요|해 주세요|합니다|하십시오|하기)?|(?:確認|検討|点検)(?:してください|します)?|\b(?:check|verify|review|confirm)(?:\s+(?:this|it))?)\s*[.!?。！？]?\s*$/i;
const MENTIONS_REPLY = ["답글", "댓글", "코멘트에 남", "결과를 남", "reply", "comment", "leave the result", "返信", "コメント", "結果を残"];

/** Whether the next step ends by asking to check something without saying to reply. */
export function asksToCheck(next: string): boolean {
  return CHECK_REQUEST.test(next.trim()) && !has(next, MENTIONS_REPLY);
}
