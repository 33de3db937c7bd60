// The two CLI-agent side jobs of the main window. Reminder research: a CLI agent searches the web
// for a reminder's request and writes a note, whose workspace-relative path goes into the
// reminder's notes. Daily note: a CLI agent writes or extends today's daily note from the day's
// events, reminders, open to-dos and the sticky-note focus. Both run only on the desktop with a
// CLI profile, in the main workspace, with the agent's default permissions (they write a file),
// and record an activity and an AI run.
import { isCliProvider, type CliRunOptions, type CliRunResult } from "@/lib/ai";

import { logActivity } from "../activity";
import { systemAgent } from "../team";
import { ontologyContextText, ontologyKeywords } from "../master/ontology";
import { readStickyFocus, stickyFocusBlock, stickyFocusTerms } from "../master/prompts";
import { finishRun, startRun } from "../runLog";
import { dailyNote, dailyNotePrompt, localDay, relativeToRoot, researchNote, researchPrompt, writtenPath, type DailyNoteRequest } from "./prompts";

/** What both jobs are given: the main root, the AI profile's call settings, the desktop flag, the workspace's name and a notifier. */
export interface AgentJobContext {
  root: string | null;
  settings: { provider?: string | null; model?: string } | null;
  desktop: boolean;
  workspaceName: string;
  notify(message: string): void;
}

/** What the jobs reach outside themselves; tests hand in fakes. */
export interface AgentJobDeps {
  runCli(options: CliRunOptions): Promise<CliRunResult>;
  /** Sets a reminder's notes. */
  setReminderNotes(id: string, notes: string): Promise<void>;
  /** Whether the workspace holds the file (a written path is used only when it does). */
  exists(root: string, relPath: string): Promise<boolean>;
  now(): Date;
}

export interface ResearchRequest {
  reminderId: string;
  cleanTitle: string;
  directive: string;
}

export const DAILY_UNAVAILABLE = "데일리 노트 자동 작성은 데스크톱 앱의 claude·codex CLI 에이전트에서만 동작해요.";
const RESEARCH_AGENT = systemAgent("reminder-research", "리마인더 조사");
const DAILY_AGENT = systemAgent("daily-note", "데일리 노트");
const DETAIL_MAX = 400;

const lastComponent = (p: string) => p.split("/").filter(Boolean).pop() ?? p;
const errorMessage = (e: unknown) => (e instanceof Error ? e.message : String(e));

/** The CLI profile of a context, or null when the job cannot run there. */
function cliOf(ctx: AgentJobContext): { root: string; provider: string; model?: string } | null {
  const provider = ctx.settings?.provider ?? "";
  if (!ctx.root || !ctx.settings || !ctx.desktop || !isCliProvider(provider)) return null;
  return { root: ctx.root, provider, ...(ctx.settings.model ? { model: ctx.settings.model } : {}) };
}

interface Collected {
  result: CliRunResult | null;
  error: string | null;
  lastText: string;
  written: string[];
}

/** One run with the default permissions, its last assistant text and the paths its writing tools named. */
async function collect(deps: AgentJobDeps, options: Omit<CliRunOptions, "onEvent">): Promise<Collected> {
  const out: Collected = { result: null, error: null, lastText: "", written: [] };
  try {
    out.result = await deps.runCli({
      ...options,
      onEvent(event) {
        if (event.type === "assistant" && event.text.trim()) out.lastText = event.text.trim();
        else if (event.type === "tool") {
          const path = writtenPath(event.name, event.detail);
          if (path) out.written.push(path);
        }
      },
    });
    if (out.result.errored) out.error = out.result.errorText || "CLI 에이전트 실행 실패";
  } catch (e) {
    out.error = errorMessage(e);
  }
  return out;
}

/** The written paths inside the workspace that exist there, relative to the root, in order. */
async function existing(deps: AgentJobDeps, root: string, written: readonly string[]): Promise<string[]> {
  const out: string[] = [];
  for (const path of written) {
    const rel = relativeToRoot(root, path);
    if (rel && !out.includes(rel) && (await deps.exists(root, rel).catch(() => false))) out.push(rel);
  }
  return out;
}

/** Researches a new reminder's request and links the written note to the reminder; nothing off the desktop or without a CLI profile. */
export async function researchReminder(ctx: AgentJobContext, request: ResearchRequest, deps: AgentJobDeps): Promise<void> {
  const cli = cliOf(ctx);
  if (!cli) return;
  const { root } = cli;
  const { cleanTitle, directive } = request;
  ctx.notify(`"${cleanTitle}" 조사 시작…`);
  logActivity(root, { ...RESEARCH_AGENT, kind: "task-run", title: `리마인더 조사: ${cleanTitle}`, detail: directive });
  const runId = startRun(root, {
    kind: "reminder-research",
    trigger: "event",
    engine: "cli",
    ...RESEARCH_AGENT,
    title: cleanTitle,
    detail: directive,
  });
  const ontology = await ontologyContextText(root, {
    terms: ontologyKeywords([cleanTitle, directive]),
    refs: [request.reminderId],
    kindHint: "research",
  });
  const prompt = researchPrompt({ cleanTitle, directive, date: localDay(deps.now()), root, workspaceName: ctx.workspaceName, ontology });
  const run = await collect(deps, { provider: cli.provider, ...(cli.model ? { model: cli.model } : {}), root, prompt });
  if (run.error !== null) {
    ctx.notify(`리마인더 조사 실패: ${run.error}`);
    logActivity(root, { ...RESEARCH_AGENT, kind: "task-run", title: `리마인더 조사 실패: ${cleanTitle}`, detail: run.error });
    finishRun(root, runId, { status: "error", error: run.error });
    return;
  }
  // the note: the last written Markdown file (else the last written file) that the workspace holds
  const rel = researchNote(await existing(deps, root, run.written));
  let linked = rel;
  if (rel) {
    try {
      await deps.setReminderNotes(request.reminderId, rel);
    } catch {
      linked = null;
    }
  }
  const detail = run.lastText.slice(0, DETAIL_MAX);
  const link = rel ? { href: rel, hrefLabel: lastComponent(rel) } : {};
  ctx.notify(linked ? `리마인더 조사 완료 → ${linked}` : "리마인더 조사 완료");
  logActivity(root, { ...RESEARCH_AGENT, kind: "task-run", title: `리마인더 조사 완료: ${cleanTitle}`, ...(detail ? { detail } : {}), ...link });
  finishRun(root, runId, { status: "ok", ...(detail ? { detail } : {}), ...link, ...(rel ? { resultSurface: "doc" as const } : {}) });
}

export interface DailyNoteOutcome {
  ran: boolean;
  relPath?: string;
}

/**
 * Writes today's daily note with a CLI agent. Off the desktop or without a CLI profile it tells so
 * and answers {ran: false} (the caller opens the note the plain way); a failed run answers
 * {ran: true} alone, a finished one also the note's path for the caller to open.
 */
export async function writeDailyNote(ctx: AgentJobContext, request: DailyNoteRequest, deps: AgentJobDeps): Promise<DailyNoteOutcome> {
  const cli = cliOf(ctx);
  if (!cli) {
    ctx.notify(DAILY_UNAVAILABLE);
    return { ran: false };
  }
  const { root } = cli;
  ctx.notify("오늘 일정으로 데일리 노트를 작성하는 중…");
  logActivity(root, { ...DAILY_AGENT, kind: "task-run", title: `데일리 노트 작성: ${request.date}` });
  const runId = startRun(root, { kind: "daily-note", trigger: "user", engine: "cli", ...DAILY_AGENT, title: "데일리 노트", detail: request.date });
  const focusItems = readStickyFocus();
  const terms = [
    ...new Set([
      ...ontologyKeywords([...request.events.map((e) => e.title), ...request.reminders.map((r) => r.title), ...request.todos]),
      ...stickyFocusTerms((texts) => ontologyKeywords(texts), focusItems),
    ]),
  ];
  const ontology = await ontologyContextText(root, { terms, kindHint: "daily" });
  const prompt = dailyNotePrompt({ request, root, workspaceName: ctx.workspaceName, focus: stickyFocusBlock(focusItems), ontology });
  const run = await collect(deps, { provider: cli.provider, ...(cli.model ? { model: cli.model } : {}), root, prompt });
  if (run.error !== null) {
    ctx.notify(`데일리 노트 작성 실패: ${run.error}`);
    logActivity(root, { ...DAILY_AGENT, kind: "task-run", title: `데일리 노트 작성 실패: ${request.date}`, detail: run.error });
    finishRun(root, runId, { status: "error", error: run.error });
    return { ran: true };
  }
  const relPath = dailyNote(await existing(deps, root, run.written), request.relPath);
  const detail = run.lastText.slice(0, DETAIL_MAX);
  const link = { href: relPath, hrefLabel: lastComponent(relPath) };
  ctx.notify(`데일리 노트를 작성했어요 → ${relPath}`);
  logActivity(root, { ...DAILY_AGENT, kind: "task-run", title: `데일리 노트 작성 완료: ${request.date}`, ...(detail ? { detail } : {}), ...link });
  finishRun(root, runId, { status: "ok", ...(detail ? { detail } : {}), ...link, resultSurface: "doc" });
  return { ran: true, relPath };
}
