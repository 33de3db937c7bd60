// The quality gate every language-model suggestion passes: a brief with a real subject and owner,
// evidence beyond the workspace itself, counted items that are enumerated, and for cards about
// replying to or chasing someone a named counterpart and subject. A card with a reason is dropped.
import type { InboxSource, InboxSuggestion } from "./model";

export type GateReason = "missing-brief" | "missing-evidence" | "aggregate-not-enumerated" | "missing-counterparty" | "missing-subject";

const VAGUE_WORDS = ["알 수 없음", "불명", "미정", "없음", "담당자", "대상자", "회신 대상", "관계자", "여러 명", "다수"];
const VAGUE_PEOPLE = "담당자|대상자|회신 대상|관계자|여러 명|다수|미정";
const VAGUE_REFERENCE = new RegExp(`^(?:(?:관련|해당)\\s*)?(?:${VAGUE_PEOPLE})$`);
const WORKSPACE_LABELS = new Set(["워크스페이스", "현재 워크스페이스"]);

const squash = (s: string | undefined) => (s ?? "").replace(/\s+/g, " ").trim();

/** Blank, or only one of the vague words. */
export function isVague(s: string | undefined): boolean {
  const v = squash(s)
    .replace(/[.。!?·:()[\]"'“”‘’]/g, "")
    .trim();
  return v === "" || VAGUE_WORDS.includes(v);
}

/** The sources that count as evidence: not the workspace itself, no vague reference, one per kind and label. */
export function evidenceSources(sources: readonly InboxSource[] | undefined): InboxSource[] {
  const seen = new Set<string>();
  const out: InboxSource[] = [];
  for (const s of sources ?? []) {
    const label = squash(s.label);
    if (s.kind === "workspace" || WORKSPACE_LABELS.has(label) || VAGUE_REFERENCE.test(label)) continue;
    const key = `${s.kind}\u0000${label.toLowerCase()}`;
    if (seen.has(key)) continue;
    seen.add(key);
    out.push(s);
  }
  return out;
}

/** The largest count (one to three digits) written before 건, 명, 개, 곳 or 항목; 0 for none. */
export function largestCount(text: string): number {
  let n = 0;
  for (const m of text.matchAll(/(?<!\d)(\d{1,3})(?!\d)\s*(?:건|명|개|곳|항목)/g)) n = Math.max(n, Number(m[1]));
  return n;
}

const COMMUNICATION =
  /회신|답신|답변|연락|리마인드|독촉|팔로우\s?업|follow[\s-]?up|요청|전달|부탁|문의|보내\s?(?:주|달)|\b(?:request|ask|send|forward|remind|reply|contact)\b/i;

/** Whether a text speaks of replying, contacting, reminding, chasing, following up, asking or passing something on. */
export const speaksOfCommunication = (text: string) => COMMUNICATION.test(text);

/** Why the gate drops a suggestion, or null when it passes. */
export function qualityGate(s: Pick<InboxSuggestion, "title" | "detail" | "brief" | "sources" | "preview">): GateReason | null {
  const brief = s.brief;
  if (!brief || isVague(brief.subject) || isVague(brief.owner)) return "missing-brief";
  const evidence = evidenceSources(s.sources);
  if (evidence.length === 0) return "missing-evidence";
  const text = `${s.title}\n${s.detail}`;
  const n = largestCount(text);
  if (n > Math.max(evidence.length, brief.items.length)) return "aggregate-not-enumerated";
  if (speaksOfCommunication(text)) {
    const contact = evidence.some((e) => e.kind === "contact") || (s.preview?.targets ?? []).some((t) => t.kind === "contact" && !isVague(t.label));
    if (isVague(brief.counterpart) || !contact) return "missing-counterparty";
    if (!evidence.some((e) => e.kind !== "contact")) return "missing-subject";
    if (n > 1) {
      for (let i = 0; i < n; i++) {
        const item = brief.items[i];
        // an item's owner defaults to the brief's
        if (!item || isVague(item.owner ?? brief.owner) || isVague(item.counterpart)) return "missing-counterparty";
      }
    }
  }
  return null;
}
