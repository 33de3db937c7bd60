// The to-do views' pure rules: priority names, label colours, the local time form, the research
// directive of a new to-do's title, the date picker's due moment and the title and note edits.

export type PriorityName = "high" | "medium" | "low";

/** The name of a store priority number: 0 or less (or none) is no priority, 1–4 high, 5 medium, above 5 low. */
export function priorityName(n: number | undefined): PriorityName | undefined {
  if (n === undefined || !Number.isFinite(n) || n <= 0) return undefined;
  return n < 5 ? "high" : n === 5 ? "medium" : "low";
}

export const TODO_LABEL_MAX = 32;

/** A reminder label: outer blanks and leading "#" dropped, blanks collapsed, at most 32 characters. */
export function normalizeLabel(v: unknown): string {
  const t = typeof v === "string" ? v.trim() : "";
  return t.replace(/^#+/, "").replace(/\s+/g, " ").trim().slice(0, TODO_LABEL_MAX).trim();
}

/** A reminder's labels: each normalised, empty ones dropped, repeats removed in order. */
export const normalizeLabels = (list: readonly unknown[]): string[] => [...new Set(list.map(normalizeLabel).filter(Boolean))];

/** A label's chip colours: hue from the label's 32-bit string hash. */
export function labelColour(label: string): { background: string; color: string } {
  let hash = 0;
  for (let i = 0; i < label.length; i++) hash = (Math.imul(31, hash) + label.charCodeAt(i)) >>> 0;
  const hue = hash % 360;
  return { background: `hsl(${hue} 70% 92%)`, color: `hsl(${hue} 45% 30%)` };
}

/** Every label of the workspace once, in Korean collation. */
export function allLabels(byReminder: Readonly<Record<string, readonly string[]>>): string[] {
  const set = new Set<string>();
  for (const list of Object.values(byReminder)) for (const l of list) set.add(l);
  return [...set].sort(new Intl.Collator("ko").compare);
}

const two = (n: number) => String(n).padStart(2, "0");

/** Local time as "YYYY-MM-DDTHH:MM:SS+HH:MM". */
export function nowIso(d: Date = new Date()): string {
  const off = -d.getTimezoneOffset();
  const sign = off >= 0 ? "+" : "-";
  const abs = Math.abs(off);
  return (
    `${String(d.getFullYear()).padStart(4, "0")}-${two(d.getMonth() + 1)}-${two(d.getDate())}` +
    `T${two(d.getHours())}:${two(d.getMinutes())}:${two(d.getSeconds())}${sign}${two(Math.floor(abs / 60))}:${two(abs % 60)}`
  );
}

const SEARCH_WORDS = /찾아|검색|조사|알아\s?봐|알아보|알아내|검토|search|find|look\s?up|google|research/i;
const NOTE_WORDS = /노트|메모|기록|정리|적어|남겨|작성|note|memo|write\s?down|jot/i;
const BRACKETED = /^(.*?)[(（[【]([^()（）[\]【】]*)[)）\]】]$/s;

export interface ResearchDirective {
  cleanTitle: string;
  directive: string;
}

/** The research a new to-do's title asks for: a bracketed tail with a search word, or a title with search and note words. */
export function researchDirective(title: string): ResearchDirective | null {
  const t = title.trim();
  if (!t) return null;
  const m = BRACKETED.exec(t);
  if (m) {
    const inside = m[2].trim();
    if (!SEARCH_WORDS.test(inside)) return null;
    return { cleanTitle: m[1].trim() || t, directive: inside };
  }
  return SEARCH_WORDS.test(t) && NOTE_WORDS.test(t) ? { cleanTitle: t, directive: t } : null;
}

/** A due moment's local day "YYYY-MM-DD" ("" when none or unreadable). */
export function localDay(dueIso: string | undefined): string {
  if (!dueIso) return "";
  const d = new Date(dueIso);
  return Number.isNaN(d.getTime()) ? "" : `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}`;
}

/**
 * The `dueIso` change of a day picked for a reminder due at `current`: undefined when nothing
 * changes, "" to clear, else the day at the current due time of day (09:00 without one).
 */
export function dueFromPicker(picked: string, current: string | undefined): string | undefined {
  if (picked === localDay(current)) return undefined;
  if (picked === "") return "";
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(picked);
  if (!m) return undefined;
  const cur = current ? new Date(current) : null;
  const valid = cur && !Number.isNaN(cur.getTime());
  const at = new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3]), valid ? cur.getHours() : 9, valid ? cur.getMinutes() : 0, 0, 0);
  return nowIso(at);
}

/** The title to send for an edit, or undefined (empty or unchanged). */
export function titleEdit(text: string, current: string): string | undefined {
  const t = text.trim();
  return t && t !== current ? t : undefined;
}

/** The note to send for an edit ("" clears), or undefined when unchanged. */
export function noteEdit(text: string, current: string | undefined): string | undefined {
  return text === (current ?? "") ? undefined : text;
}

/** The model's suggestion: the first balanced {…} with a parseable `dueIso` and a named `priority`. */
export function readSuggestion(answer: string): { dueIso?: string; priority?: PriorityName } {
  const start = answer.indexOf("{");
  if (start < 0) return {};
  let depth = 0;
  let inString = false;
  let end = -1;
  for (let i = start; i < answer.length; i++) {
    const c = answer[i];
    if (inString) {
      if (c === "\\") i++;
      else if (c === '"') inString = false;
    } else if (c === '"') inString = true;
    else if (c === "{") depth++;
    else if (c === "}" && --depth === 0) {
      end = i;
      break;
    }
  }
  if (end < 0) return {};
  let parsed: unknown;
  try {
    parsed = JSON.parse(answer.slice(start, end + 1));
  } catch {
    return {};
  }
  if (parsed === null || typeof parsed !== "object") return {};
  const o = parsed as Record<string, unknown>;
  const out: { dueIso?: string; priority?: PriorityName } = {};
  if (typeof o.dueIso === "string" && !Number.isNaN(Date.parse(o.dueIso))) out.dueIso = o.dueIso;
  if (o.priority === "low" || o.priority === "medium" || o.priority === "high") out.priority = o.priority;
  return out;
}

/** A workspace's display name: the last component of its folder path. */
export function workspaceDisplayName(root: string): string {
  return root.replace(/\/+$/, "").split("/").pop() ?? "";
}
