// A note's checklist and a reminder list kept in step: unchecked lines without a reminder are
// created, checked lines complete their open reminder, and lines whose reminder was completed
// elsewhere are checked in the note (in its Markdown and in the editor's check-list blocks).
import type { Reminder } from "./client";

const LINE = /^(\s*(?:[-*+]|\d+[.)])\s+)\[([ xX])\] ?(.*)$/;

export const normalizeTitle = (s: string) => s.replace(/\s+/g, " ").trim();

export interface ChecklistLine {
  /** The line's index in the Markdown. */
  index: number;
  text: string;
  checked: boolean;
}

/** The checklist lines of Markdown with non-empty text. */
export function checklistLines(markdown: string): ChecklistLine[] {
  const out: ChecklistLine[] = [];
  markdown.split("\n").forEach((line, index) => {
    const m = LINE.exec(line.replace(/\r$/, ""));
    if (!m) return;
    const text = normalizeTitle(m[3]);
    if (text) out.push({ index, text, checked: m[2] !== " " });
  });
  return out;
}

export interface SyncPlan {
  create: string[];
  complete: string[];
  /** The checklist lines to check in the note. */
  check: ChecklistLine[];
}

/** Pairs each line with a reminder of its title (one with the same state first); answers what to do. */
export function planSync(lines: readonly ChecklistLine[], reminders: readonly Reminder[]): SyncPlan {
  const index = new Map<string, Reminder[]>();
  for (const r of reminders) {
    const key = normalizeTitle(r.title);
    index.set(key, [...(index.get(key) ?? []), r]);
  }
  const plan: SyncPlan = { create: [], complete: [], check: [] };
  for (const line of lines) {
    const candidates = index.get(line.text) ?? [];
    const at = Math.max(0, candidates.findIndex((r) => r.completed === line.checked));
    const taken = candidates.length ? candidates.splice(at, 1)[0] : undefined;
    if (!taken) {
      if (!line.checked) plan.create.push(line.text);
    } else if (line.checked && !taken.completed) plan.complete.push(taken.id);
    else if (!line.checked && taken.completed) plan.check.push(line);
  }
  return plan;
}

/** The Markdown with the given lines' boxes replaced by "[x] ". */
export function checkLines(markdown: string, lines: readonly ChecklistLine[]): string {
  if (!lines.length) return markdown;
  const rows = markdown.split("\n");
  for (const { index } of lines) {
    const m = LINE.exec(rows[index].replace(/\r$/, ""));
    if (m) rows[index] = `${m[1]}[x] ${m[3]}${rows[index].endsWith("\r") ? "\r" : ""}`;
  }
  return rows.join("\n");
}

/** An editor block as far as the sync reads it. */
export interface NoteBlock {
  type?: string;
  props?: Record<string, unknown>;
  content?: unknown;
  children?: NoteBlock[];
  [k: string]: unknown;
}

const blockText = (content: unknown): string =>
  typeof content === "string" ? content : Array.isArray(content) ? content.map((c) => (c && typeof c === "object" && typeof (c as { text?: unknown }).text === "string" ? (c as { text: string }).text : "")).join("") : "";

/** The blocks with every unchecked check-list block of one of `titles` checked (each title used as often as it occurs). */
export function checkBlocks(blocks: readonly NoteBlock[], titles: readonly string[]): NoteBlock[] {
  const left = new Map<string, number>();
  for (const t of titles) left.set(t, (left.get(t) ?? 0) + 1);
  const walk = (list: readonly NoteBlock[]): NoteBlock[] =>
    list.map((b) => {
      let out = b;
      if (b.type === "checkListItem" && b.props?.checked !== true) {
        const key = normalizeTitle(blockText(b.content));
        const n = left.get(key) ?? 0;
        if (n > 0) {
          left.set(key, n - 1);
          out = { ...b, props: { ...b.props, checked: true } };
        }
      }
      return out.children?.length ? { ...out, children: walk(out.children) } : out;
    });
  return walk(blocks);
}

export interface SyncSummary {
  created: number;
  completedInReminders: number;
  checkedInNote: number;
}

export interface SyncResult {
  summary: SyncSummary;
  /** The new Markdown and blocks when lines were checked, else null. */
  markdownBody: string | null;
  blocks: NoteBlock[] | null;
}

export interface SyncClient {
  fetchByList(name: string): Promise<Reminder[]>;
  create(r: { listName: string; title: string }): Promise<string>;
  setCompleted(id: string, completed: boolean): Promise<void>;
}

/** Syncs a note with the list `listName` through `client`. */
export async function syncNote(client: SyncClient, args: { listName: string; markdownBody: string; blocks?: readonly NoteBlock[] | null }): Promise<SyncResult> {
  const lines = checklistLines(args.markdownBody);
  const plan = planSync(lines, await client.fetchByList(args.listName));
  for (const title of plan.create) await client.create({ listName: args.listName, title });
  for (const id of plan.complete) await client.setCompleted(id, true);
  const summary = { created: plan.create.length, completedInReminders: plan.complete.length, checkedInNote: plan.check.length };
  if (!plan.check.length) return { summary, markdownBody: null, blocks: null };
  return {
    summary,
    markdownBody: checkLines(args.markdownBody, plan.check),
    blocks: args.blocks ? checkBlocks(args.blocks, plan.check.map((l) => l.text)) : null,
  };
}

/** The list a note syncs with: its title, else its file name without the extension, else "ORVANE". */
export function noteListName(title: string | undefined, path: string): string {
  const file = (path.split("/").pop() ?? "").replace(/\.[^.]*$/, "");
  return title?.trim() || file.trim() || "ORVANE";
}
