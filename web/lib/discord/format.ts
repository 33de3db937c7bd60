// The Discord message of one agent activity, and cutting texts without splitting a character.

/** One entry of the agent activity log, as the relay reads it. */
export interface DiscordActivity {
  id: string;
  at: string;
  kind: string;
  agentName?: string;
  title?: string;
  detail?: string;
  href?: string;
  hrefLabel?: string;
  resultDocs?: string[];
}

export const MESSAGE_MAX = 1_999;
export const RESULT_DOCS_MAX = 10;

const EMOJI: Record<string, string> = {
  "master-run": "\u2728",
  decision: "\u{1F4AC}",
  "team-change": "\u{1F465}",
  "chat-run": "\u{1F916}",
  "goal-plan": "\u{1F3AF}",
  "task-run": "\u2705",
};

/**
 * The text cut to at most `max` UTF-16 code units, never inside a surrogate pair (a character
 * that would straddle the cut is left out whole).
 */
export function cutUnits(text: string, max: number): string {
  if (text.length <= max) return text;
  let end = max;
  const code = text.charCodeAt(end - 1);
  if (code >= 0xd800 && code <= 0xdbff) end -= 1;
  return text.slice(0, end);
}

const trim = (v: unknown) => (typeof v === "string" ? v.trim() : "");

export function formatActivity(workspaceName: string, a: DiscordActivity): string {
  const label = trim(workspaceName) || "워크스페이스";
  const agent = trim(a.agentName);
  const lines = [`${EMOJI[a.kind] ?? ""} **${label}**${agent ? ` · ${agent}` : ""}`, `**${a.title || "Agent activity"}**`];
  const detail = trim(a.detail);
  if (detail) lines.push(detail);
  const href = trim(a.href);
  if (href) {
    const hrefLabel = trim(a.hrefLabel) || "결과";
    lines.push(/^https?:\/\//i.test(href) ? `[${hrefLabel}](${href})` : `${hrefLabel}: \`${href}\``);
  }
  const docs = (Array.isArray(a.resultDocs) ? a.resultDocs : []).filter((d) => typeof d === "string" && d !== "");
  if (docs.length)
    lines.push(
      `결과 문서: ${docs
        .slice(0, RESULT_DOCS_MAX)
        .map((d) => `\`${d}\``)
        .join(", ")}`,
    );
  const text = lines.join("\n");
  return text.length > MESSAGE_MAX ? `${cutUnits(text, MESSAGE_MAX)}…` : text;
}
