// The work-trend briefing's run: the recent documents of the workspace's folders, the commits,
// pull requests and branches of its repositories, its reminders and the calendar's events (past
// the ownership gate) become one prompt; the answer is stored as today's briefing, its next
// steps become inbox cards and its themes the master's memory. Every text of the signals is
// outside text and reaches the prompt as data; a secret note gives no excerpt; a CLI agent runs
// read-only. Checks run 20 s after a workspace opens and every 300 s.
import { isCliProvider, type ModelCallSettings } from "@/lib/ai";
import { calendarClient, type CalendarEvent } from "@/lib/calendar";
import { jsonStorage } from "@/lib/client";
import { remindersClient, type Reminder } from "@/lib/reminders";
import { hasSecretEnvelope, isSecretFrontMatter } from "@/lib/secret";
import { displayName, getWorkspaceApi, readWorkspaceInfo, registerWorkspaceSync, workspaceSnapshot } from "@/lib/workspace";

import { logActivity } from "../activity";
import { systemAgent } from "../team";
import { isObject } from "../codec";
import { inboxHost } from "../inbox/host";
import { localIsoStamp, localDate } from "../inbox/model";
import { readInbox, writeInbox } from "../inbox/store";
import {
  DATA_RULE,
  askHub,
  clip,
  consolidateMemory,
  currentModel,
  dataBlock,
  decayMemory,
  gateWorkspaceContext,
  memoryPromptText,
  ontologyKeywords,
  passOwnershipGate,
  readMemory,
  readObjectOrNull,
  reinforceMemory,
  stickyFocusBlock,
  stickyFocusRule,
  writeMemory,
  type HubModel,
  type MasterMemory,
} from "../master";
import { finishRun, startRun } from "../runLog";
import { backgroundAccess } from "../focus/consent";
import { workspaceLists } from "../focus/run";
import {
  PERIOD_DAYS,
  briefingParts,
  dueState,
  isEmptyBriefing,
  mergeTrendCards,
  readTrend,
  relativeAgeDays,
  storeBriefing,
  trendCards,
  trendHour,
  trendMemory,
  writeTrend,
  type Briefing,
} from "./model";

const DAY = 86_400_000;
const TREND_AGENT = systemAgent("work-trend", "AI Advisor");
export const TREND_FIRST_MS = 20_000;
export const TREND_EVERY_MS = 300_000;
export const TREND_COOLDOWN_MS = 1_800_000;
export const TREND_INPUT_CHARS = 24_000;
export const TREND_MAX_TOKENS = 3_000;
export const TREND_DOC_LIMIT = 40;
export const TREND_EXCERPT_NOTES = 6;
export const TREND_COMMIT_LIMIT = 80;
const DOC_KINDS = new Set(["pdf", "docx", "pptx", "xlsx", "hwp", "hwpx", "csv", "mindmap", "canvas", "text", "html"]);

// ---------------------------------------------------------------------------------------------
// what the briefing reads of git (the AI services provide it)

export interface TrendCommit {
  subject: string;
  author: string;
  /** git's relative date ("3 days ago"). */
  date: string;
}
export interface TrendPr {
  number: number;
  title: string;
  headBranch: string;
  author: string;
  updatedAt?: string;
}
export interface TrendRepo {
  branch: string;
  changedCount: number;
  commits: TrendCommit[];
  prs: TrendPr[];
}
export interface TrendHost {
  /** The repository of a folder; null when it is none or cannot be read. */
  git(folder: string): Promise<TrendRepo | null>;
}

let host: TrendHost | null = null;
export function provideTrendHost(next: TrendHost): () => void {
  host = next;
  return () => {
    if (host === next) host = null;
  };
}

// ---------------------------------------------------------------------------------------------
// signals

export interface TrendDoc {
  folder: string;
  title: string;
  relPath: string;
  modifiedMs: number;
  isNote: boolean;
  excerpt?: string;
}

export interface TrendSignals {
  docs: TrendDoc[];
  repos: Array<{ name: string; repo: TrendRepo }>;
  reminders: Array<{ title: string; dueIso?: string; overdue: boolean; completed: boolean }>;
  events: Array<{ title: string; startIso: string; allDay: boolean; past: boolean }>;
}

const settle = async <T>(p: Promise<T>, fallback: T): Promise<T> => {
  try {
    return await p;
  } catch {
    return fallback;
  }
};

/** The commits within the period, youngest first, 80 at most; unreadable dates left out. */
export function recentCommits(commits: readonly TrendCommit[], periodDays: number): TrendCommit[] {
  return commits
    .map((c) => ({ c, age: relativeAgeDays(c.date) }))
    .filter((x): x is { c: TrendCommit; age: number } => x.age !== null && x.age <= periodDays)
    .sort((a, b) => a.age - b.age)
    .slice(0, TREND_COMMIT_LIMIT)
    .map((x) => x.c);
}

async function excerptOf(root: string, relPath: string): Promise<string> {
  try {
    const doc = await getWorkspaceApi(root).readNote(relPath);
    if (isSecretFrontMatter({ ...(doc.meta.extra ?? {}) }) || hasSecretEnvelope(doc.markdownBody)) return "";
    return doc.markdownBody.replace(/\s+/g, " ").trim().slice(0, 900);
  } catch {
    return "";
  }
}

/** The workspace's folders: the main root and its added folders. */
export function trendFolders(root: string): Array<{ root: string; name: string }> {
  const snap = workspaceSnapshot();
  const out = [{ root, name: readWorkspaceInfo(root).displayName?.trim() || displayName(root) }];
  if (snap.root === root)
    for (const f of snap.folders) if (!out.some((o) => o.root === f.root)) out.push({ root: f.root, name: f.name || displayName(f.root) });
  return out;
}

export async function gatherSignals(
  root: string,
  now: number,
  periodDays: number,
  settings: ModelCallSettings | null,
  model?: HubModel,
): Promise<TrendSignals> {
  const start = now - periodDays * DAY;
  const folders = trendFolders(root);
  const access = await backgroundAccess();
  const docsPart = (async () => {
    const all: TrendDoc[] = [];
    for (const f of folders) {
      const api = getWorkspaceApi(f.root);
      const [notes, files] = await Promise.all([settle(api.listNotes(), []), settle(api.listFiles(), [])]);
      for (const n of notes)
        if (n.modifiedMs >= start)
          all.push({ folder: f.name, title: `[${f.name}] ${n.name}`, relPath: n.relPath, modifiedMs: n.modifiedMs, isNote: true });
      for (const file of files)
        if (file.modifiedMs >= start && DOC_KINDS.has(file.kind) && !file.relPath.toLowerCase().endsWith(".md"))
          all.push({ folder: f.name, title: `[${f.name}] ${file.name}`, relPath: file.relPath, modifiedMs: file.modifiedMs, isNote: false });
    }
    const docs = all.sort((a, b) => b.modifiedMs - a.modifiedMs).slice(0, TREND_DOC_LIMIT);
    let excerpts = 0;
    for (const d of docs) {
      if (!d.isNote || excerpts >= TREND_EXCERPT_NOTES) continue;
      const folder = folders.find((f) => f.name === d.folder)?.root ?? root;
      const text = await excerptOf(folder, d.relPath);
      if (text) {
        d.excerpt = text;
        excerpts++;
      }
    }
    return docs;
  })();
  const reposPart = (async () => {
    if (!host) return [];
    const out: Array<{ name: string; repo: TrendRepo }> = [];
    for (const f of folders) {
      const repo = await settle(host.git(f.root), null);
      if (repo) out.push({ name: f.name, repo: { ...repo, commits: recentCommits(repo.commits, periodDays) } });
    }
    return out;
  })();
  const remindersPart = (async () => {
    const lists = new Set(workspaceLists({ root, name: folders[0].name }));
    const list = access.reminders ? await settle(remindersClient.fetchIncomplete(), [] as Reminder[]) : [];
    const seen = new Set<string>();
    return list
      .filter((r) => lists.has((r.listName ?? "").trim()))
      .filter((r) => {
        const key = `${r.title.trim().toLowerCase()}|${r.dueIso ?? ""}`;
        if (seen.has(key)) return false;
        seen.add(key);
        return true;
      })
      .map((r) => ({
        title: r.title,
        ...(r.dueIso ? { dueIso: r.dueIso } : {}),
        overdue: !!r.dueIso && Date.parse(r.dueIso) < now,
        completed: r.completed,
      }));
  })();
  const eventsPart = (async () => {
    const events = access.calendar
      ? await settle(calendarClient.range(new Date(start).toISOString(), new Date(now + 7 * DAY).toISOString()), [] as CalendarEvent[])
      : [];
    const nearest = [...events].sort((a, b) => Math.abs(Date.parse(a.startIso) - now) - Math.abs(Date.parse(b.startIso) - now)).slice(0, 15);
    const context = gateWorkspaceContext({ overview: readWorkspaceInfo(root).overview });
    const passed = await passOwnershipGate(
      settings,
      nearest.map((e, i) => ({ ref: `e${i}`, kind: "event", title: e.title, workspace: folders[0].name, workspaceContext: context, event: e })),
      model,
    );
    return passed.map((p) => ({
      title: p.event.title,
      startIso: p.event.startIso,
      allDay: p.event.allDay,
      past: Date.parse(p.event.startIso) < now,
    }));
  })();
  const [docs, repos, reminders, events] = await Promise.all([docsPart, reposPart, remindersPart, eventsPart]);
  return { docs, repos, reminders, events };
}

// ---------------------------------------------------------------------------------------------
// the prompt

export const TREND_SYSTEM = [
  "당신은 사용자의 최근 작업 신호를 읽고 작업 흐름을 정리하는 마스터 에이전트예요.",
  "모멘텀 규칙: rising은 최근 며칠에 신호가 몰린 주제, steady는 기간 내내 고르게 이어진 주제, cooling은 기간 초반에만 신호가 있는 주제, stalled는 마감·PR·미리알림이 열려 있는데 최근 신호가 없는 주제예요.",
  "evidence는 주어진 신호에서 그대로 옮겨 적으세요(kind: doc, commit, pr, reminder, event; label; relPath가 있으면 relPath).",
  '한 개의 JSON 객체로만 답하세요: {"headline", "themes": [{"title", "momentum", "summary", "evidence"}], "stalled": [], "nextSteps": [{"title", "why", "horizon": "today"|"week"|"later"}], "memoryNotes": []}.',
  "themes는 최대 5개, evidence는 주제마다 최대 6개, stalled는 최대 4개, nextSteps는 최대 5개, memoryNotes는 최대 6개예요.",
  DATA_RULE,
].join("\n");

const when = (ms: number) => localIsoStamp(ms).slice(0, 16).replace("T", " ");

export function trendPrompt(input: {
  workspace: string;
  overview: string;
  now: number;
  periodDays: number;
  signals: TrendSignals;
  focusBlock: string;
  previous: string;
  memory: string;
}): string {
  const s = input.signals;
  const docs = s.docs.map(
    (d) => `- ${d.title} (${d.relPath}) · 수정 ${when(d.modifiedMs)}${d.excerpt ? `\n  발췌: ${d.excerpt.slice(0, 400)}` : ""}`,
  );
  const commits = s.repos.flatMap((r) => r.repo.commits.map((c) => `- [${r.name}] ${c.subject} · ${c.date} · ${c.author}`));
  const prs = s.repos
    .flatMap((r) => r.repo.prs.map((p) => `- [${r.name}] #${p.number} ${p.title} · ${p.headBranch} · ${p.author} · 갱신 ${p.updatedAt ?? ""}`))
    .slice(0, 20);
  const branches = s.repos
    .filter((r) => r.repo.branch)
    .slice(0, 12)
    .map((r) => `- [${r.name}] ${r.repo.branch}${r.repo.changedCount ? ` (작업 중 변경 ${r.repo.changedCount}건)` : ""}`);
  const reminders = s.reminders
    .slice(0, 40)
    .map(
      (r) => `- ${r.completed ? "[완료] " : r.overdue ? "[지남] " : ""}${r.title}${r.dueIso ? ` · ${r.dueIso.slice(0, 16).replace("T", " ")}` : ""}`,
    );
  const events = s.events
    .slice(0, 40)
    .map((e) => `- ${e.past ? "[지난] " : ""}${e.title} · ${e.startIso.slice(0, 16).replace("T", " ")}${e.allDay ? ", 종일" : ""}`);
  const section = (title: string, lines: string[]) => (lines.length ? `${title}\n${lines.join("\n")}` : "");
  const signals = [
    section("최근에 쓰고 고친 문서:", docs),
    section("최근 커밋:", commits),
    section("열린 PR/MR:", prs),
    section("작업 중인 브랜치:", branches),
    section("미리알림:", reminders),
    section("일정:", events),
  ]
    .filter(Boolean)
    .join("\n\n");
  const parts = [
    `워크스페이스: ${input.workspace}`,
    input.overview ? `워크스페이스 개요: ${input.overview.slice(0, 600)}` : "",
    `현재 시각: ${localIsoStamp(input.now)}`,
    `분석 기간: 최근 ${input.periodDays}일`,
    input.focusBlock,
    dataBlock("작업 신호", signals),
    input.previous ? `지난 브리핑 (추세 비교용):\n${input.previous}` : "",
    input.memory ? `이미 기억하고 있는 내용:\n${input.memory.slice(0, 2_000)}` : "",
  ].filter(Boolean);
  return clip(parts.join("\n\n"), TREND_INPUT_CHARS);
}

const previousText = (root: string, today: string) => {
  const s = readTrend(root);
  const entries = [...(s.briefing && s.briefing.day !== today ? [s.briefing] : []), ...s.history].slice(0, 7);
  return entries.map((b) => `- ${b.day}: ${b.headline} · 주제: ${b.themes.map((t) => `${t.title}(${t.momentum})`).join(", ")}`).join("\n");
};

// ---------------------------------------------------------------------------------------------
// the run

const running = new Set<string>();
const startedAt = new Map<string, number>();

export const isTrendRunning = (root: string) => running.has(root);

const readSettingsOf = (root: string): Record<string, unknown> => {
  const s = jsonStorage.get(`orvane:workspace-settings:${root}`);
  return isObject(s) ? s : {};
};
export const trendEnabled = (root: string) => readSettingsOf(root).workTrendEnabled !== false;
const memoryEnabled = (root: string) => readSettingsOf(root).masterMemoryEnabled !== false;

/** Memory without the older version's work-trend items. */
const withoutOldTrend = (m: MasterMemory): MasterMemory => {
  const keep = (i: { sourceRef?: string }) => !(i.sourceRef?.startsWith("work-trend:") && !i.sourceRef.startsWith("work-trend:v2:"));
  return { shortTerm: m.shortTerm.filter(keep), longTerm: m.longTerm.filter(keep) };
};

export type TrendOutcome = "ok" | "skip" | "error" | "busy";

export interface TrendRunOptions {
  settings: ModelCallSettings | null;
  trigger?: "interval" | "user";
  now?: number;
  model?: HubModel;
  signals?: TrendSignals;
}

/** One briefing of `root`. */
export async function runTrend(root: string, options: TrendRunOptions): Promise<TrendOutcome> {
  if (!root || running.has(root)) return "busy";
  running.add(root);
  startedAt.set(root, Date.now());
  const now = options.now ?? Date.now();
  const today = localDate(new Date(now));
  const period = PERIOD_DAYS;
  const model = options.model ?? currentModel();
  const runId = startRun(root, {
    kind: "work-trend",
    trigger: options.trigger ?? "interval",
    engine: "llm",
    title: "작업 추세 브리핑",
    detail: `최근 ${period}일`,
  });
  const recordDay = () => {
    const s = readTrend(root);
    writeTrend(root, { ...s, lastRunAt: localIsoStamp(now), lastRunDay: today });
  };
  try {
    const signals = options.signals ?? (await gatherSignals(root, now, period, options.settings, model));
    const counts = {
      docs: signals.docs.length,
      commits: signals.repos.reduce((n, r) => n + r.repo.commits.length, 0),
      prs: signals.repos.reduce((n, r) => n + r.repo.prs.length, 0),
      reminders: signals.reminders.length,
      events: signals.events.length,
    };
    if (!counts.docs && !counts.commits && !counts.prs && !counts.reminders && !counts.events) {
      recordDay();
      finishRun(root, runId, { status: "skip", detail: "최근 활동 신호 없음" });
      return "skip";
    }
    const useMemory = memoryEnabled(root);
    const keywords = ontologyKeywords([
      ...signals.docs.slice(0, 10).map((d) => d.title),
      ...signals.repos.flatMap((r) => r.repo.commits.map((c) => c.subject)).slice(0, 10),
    ]);
    const memory = useMemory ? memoryPromptText(decayMemory(withoutOldTrend(readMemory(root, now)), now), { now, keywords }) : "";
    const info = readWorkspaceInfo(root);
    const user = trendPrompt({
      workspace: info.displayName?.trim() || displayName(root),
      overview: info.overview?.trim() ?? "",
      now,
      periodDays: period,
      signals,
      focusBlock: stickyFocusBlock(),
      previous: previousText(root, today),
      memory,
    });
    const answer = await askHub(
      options.settings,
      {
        system: [TREND_SYSTEM, stickyFocusRule()].filter(Boolean).join("\n"),
        user,
        maxTokens: TREND_MAX_TOKENS,
        root,
        allowCli: isCliProvider(options.settings?.provider),
      },
      model,
    );
    const parts = briefingParts(readObjectOrNull(answer) ?? {});
    if (isEmptyBriefing(parts)) {
      recordDay();
      finishRun(root, runId, { status: "skip", detail: "판단할 만한 추세 없음" });
      return "skip";
    }
    const briefing: Briefing = { day: today, generatedAt: localIsoStamp(now), periodDays: period, ...parts, signalCounts: counts };
    writeTrend(root, storeBriefing(readTrend(root), briefing, today));
    const inbox = readInbox(root);
    const merged = mergeTrendCards(inbox.suggestions, trendCards(briefing, new Date(now).toISOString()));
    if (merged.added > 0 || merged.list.length !== inbox.suggestions.length) writeInbox(root, { ...inbox, suggestions: merged.list });
    let remembered = 0;
    if (useMemory) {
      const drafts = trendMemory(briefing);
      remembered = drafts.length;
      writeMemory(root, consolidateMemory(reinforceMemory(decayMemory(withoutOldTrend(readMemory(root, now)), now), drafts, now), now));
    }
    logActivity(root, {
      ...TREND_AGENT,
      kind: "master-run",
      title: briefing.headline || "요즘 작업 흐름을 정리했습니다",
      detail: briefing.themes
        .slice(0, 3)
        .map((t) => t.title)
        .join(" · "),
    });
    finishRun(root, runId, {
      status: "ok",
      detail: briefing.headline,
      counts: { themes: briefing.themes.length, nextSteps: briefing.nextSteps.length, suggested: merged.added, remembered },
      ...(merged.added ? { resultSurface: "inbox" as const } : {}),
    });
    return "ok";
  } catch (error) {
    finishRun(root, runId, { status: "error", error: error instanceof Error ? error.message : String(error) });
    return "error";
  } finally {
    running.delete(root);
  }
}

/** Runs the briefing of `root` with its chosen profile (the hub's refresh button). */
export async function refreshTrend(root: string): Promise<TrendOutcome> {
  const settings =
    (await inboxHost()
      ?.callSettings(root)
      .catch(() => null)) ?? null;
  return runTrend(root, { settings, trigger: "user" });
}

/** The check: a run when the briefing is due and none started here in the last 30 minutes. */
export async function checkTrend(root: string, now: number = Date.now()): Promise<TrendOutcome | null> {
  if (!trendEnabled(root)) return null;
  const last = startedAt.get(root);
  if (last !== undefined && now - last < TREND_COOLDOWN_MS) return null;
  if (dueState(readTrend(root), trendHour(readSettingsOf(root).workTrendHour), new Date(now)) !== "due") return null;
  const settings =
    (await inboxHost()
      ?.callSettings(root)
      .catch(() => null)) ?? null;
  if (!settings?.provider) return null;
  return runTrend(root, { settings, now });
}

/** The older version's memory items and inbox cards removed (when a workspace opens). */
export function purgeOldTrend(root: string): void {
  const memory = readMemory(root);
  const kept = withoutOldTrend(memory);
  if (kept.shortTerm.length !== memory.shortTerm.length || kept.longTerm.length !== memory.longTerm.length) writeMemory(root, kept);
  const inbox = readInbox(root);
  const list = inbox.suggestions.filter((s) => !s.id.startsWith("trend:"));
  if (list.length !== inbox.suggestions.length) writeInbox(root, { ...inbox, suggestions: list });
}

/** While a workspace is open: the purge, then a check after 20 s and every 300 s. */
export function followTrend(root: string): () => void {
  purgeOldTrend(root);
  const first = setTimeout(() => void checkTrend(root).catch(() => null), TREND_FIRST_MS);
  const every = setInterval(() => void checkTrend(root).catch(() => null), TREND_EVERY_MS);
  return () => {
    clearTimeout(first);
    clearInterval(every);
  };
}

export const contributeTrend = () => registerWorkspaceSync(followTrend);
