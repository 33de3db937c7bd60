// A run of the change advisor over the changes the scheduler took: the facts of each changed note,
// mind map, reminder and contact; the context around them (the ontology, the folders' documents
// with the facts of their snippets, the web when allowed, the events the ownership gate gives this
// workspace, the inbox); one judge per kind in parallel; the findings put together and written as
// advice comments; the actions as "advisor:" inbox cards; the likely resolved issues marked; the
// AI run recorded. One run at a time; a run never throws (a failure is the AI run's "error").
import { isCliProvider, isUsableProfile, type ModelCallSettings } from "@/lib/ai";
import { calendarClient, type CalendarEvent } from "@/lib/calendar";
import { isDesktop } from "@/lib/client";
import { contactsClient } from "@/lib/contacts";
import { remindersClient } from "@/lib/reminders";
import { hasSecretEnvelope, isSecretMeta } from "@/lib/secret";
import { getWorkspaceApi, readWorkspaceInfo, displayName, noteStem, workspaceSnapshot, pendingChangeKey, type PendingChange } from "@/lib/workspace";

import { logActivity } from "../activity";
import { systemAgent } from "../team";
import { type FolderDoc, type FolderDocuments, folderDocuments, isSecretText, type WebResult, webSearchContext } from "../context";
import { backgroundAccess } from "../focus/consent";
import { gatedEvents } from "../inbox/analysis";
import type { InboxSnapshot } from "../inbox/snapshot";
import { ingestBatch, readInbox, writeInbox } from "../inbox/store";
import type { InboxSuggestion } from "../inbox/model";
import {
  currentModel,
  type HubModel,
  readStickyFocus,
  type StickyFocusItem,
  stickyFocusBlock,
  stickyFocusRule,
  stickyFocusTerms,
} from "../master/prompts";
import { ontologyContextText, ontologyKeywords } from "../master/ontology";
import { localDay, reviewSlug } from "../review/model";
import { finishRun, startRun } from "../runLog";
import { aggregateFindings } from "./aggregate";
import {
  ADVISOR_KINDS,
  type AdvisorKind,
  bodyFacts,
  contactFacts,
  type ContextContact,
  type ContextReminder,
  type Fact,
  maskCredentials,
  metaFact,
  noteFacts,
  type NoteRead,
  reminderFacts,
  type ResourceRef,
} from "./facts";
import { type AdviceTarget, advisorHost, type AdvisorHost, type AdvisorSwitches } from "./host";
import {
  type AdvisorAction,
  callJudge,
  emptyAnswer,
  type ExcerptItem,
  type Finding,
  type JudgeAnswer,
  judgeSystem,
  judgeUserMessage,
  type OpenAdvice,
  parseJudgeAnswer,
} from "./judge";
import { sheetFacts, sheetsOfChange } from "./sheetFacts";

export const ADVISOR_AGENT = systemAgent("change-advisor", "AI Advisor");
export const ADVISOR_TITLE = "AI Advisor";
export const ADVICE_ACTIVITY_TITLE = "변경과 관련된 조언을 남겼습니다";
export const ACTIONS_MAX = 6;
const NOTE_TITLES_MAX = 400;
const CONTACTS_MAX = 60;
const MINDMAPS_MAX = 40;
const EVENT_DAYS = 7;

/** What a run knows of the workspace before it looks at the changes. */
export interface AdvisorRunContext {
  root: string;
  workspaceName: string;
  overview: string;
  settings: ModelCallSettings;
  switches: AdvisorSwitches;
  desktop: boolean;
  ontology: boolean;
  folders: Array<{ root: string; name: string }>;
  noteTitles: string[];
  reminders: ContextReminder[];
  events: CalendarEvent[];
  contacts: ContextContact[];
  mindmaps: Array<{ root: string; title: string; relPath: string }>;
}

/** What a run reaches; the real ones unless a test hands others. */
export interface AdvisorDeps {
  host: AdvisorHost;
  model: HubModel;
  /** A note's front matter and body; "secret" for a secret note; rejects when it cannot be read. */
  readNote(root: string, relPath: string): Promise<NoteRead | "secret">;
  exists(root: string, relPath: string): Promise<boolean>;
  folderDocs(root: string, query: string, options: { excludeRelPaths?: string[]; maxDocs?: number }): Promise<FolderDocuments>;
  ontology(root: string, terms: string[], refs: string[]): Promise<string>;
  keywords(texts: readonly string[]): string[];
  web(query: string): Promise<WebResult[]>;
  /** The context's events that the ownership gate gives this workspace. */
  events(ctx: AdvisorRunContext, model: HubModel): Promise<CalendarEvent[]>;
  focus(): StickyFocusItem[];
  now(): Date;
}

// ---------------------------------------------------------------------------------------------
// the items

interface Item {
  change: PendingChange;
  facts: Fact[];
  excerpt?: ExcerptItem;
}

const itemKey = (c: PendingChange) => `${c.root}\n${pendingChangeKey(c)}`;

async function itemOf(c: PendingChange, ctx: AdvisorRunContext, deps: AdvisorDeps): Promise<Item | null> {
  const first = metaFact(c);
  const item: Item = { change: c, facts: [first] };
  if (c.op === "delete" && (c.kind === "note" || c.kind === "mindmap")) return item;
  try {
    if (c.kind === "note" && c.relPath) {
      const note = await deps.readNote(c.root, c.relPath);
      // a secret note is never judged, quoted or advised on
      if (note === "secret") return null;
      const { facts, excerpt } = noteFacts(c, note);
      item.facts.push(...facts);
      item.excerpt = { title: c.title, relPath: c.relPath, text: excerpt };
    } else if (c.kind === "mindmap" && c.relPath) {
      const sheets = await deps.host.readMindmap(c.root, c.relPath);
      for (const sheet of sheetsOfChange(sheets, c.sheetId))
        item.facts.push(...(await sheetFacts(sheet, { root: c.root, relPath: c.relPath, exists: deps.exists }, deps.host.topicReaders)));
    } else if (c.kind === "reminder") item.facts.push(...reminderFacts(c, ctx.reminders));
    else if (c.kind === "contact") item.facts.push(...contactFacts(c, ctx.contacts));
  } catch {
    return { change: c, facts: [first] };
  }
  return item;
}

// ---------------------------------------------------------------------------------------------
// the advice

const noteLink = (ref: ResourceRef) => (ref.relPath && /\.md$/i.test(ref.relPath) ? `[[${ref.relPath.replace(/\.md$/i, "")}]]` : ref.label);

/** The advice comment's body. */
export function adviceBody(f: Finding): string {
  const related = [...new Set(f.related.map(noteLink))];
  const lines = [
    `**${f.conclusion}**`,
    "",
    ...f.evidence.map((e) => `근거: ${noteLink(e.ref)} — ${e.fact}`),
    ...(f.impact ? [`영향: ${f.impact}`] : []),
    `다음: ${f.nextAction}`,
    ...(related.length ? [`관련: ${related.join(", ")}`] : []),
  ];
  return maskCredentials(lines.join("\n"));
}

const sameRoot = (a: string, b: string) => a.replace(/[\\/]+$/, "") === b.replace(/[\\/]+$/, "");

/** Where a finding's advice goes: a note or mind-map file of the workspace (with the change's sheet), or a reminder or contact by id. */
export function adviceTarget(
  subject: ResourceRef,
  changes: readonly PendingChange[],
  ctx: Pick<AdvisorRunContext, "root" | "folders">,
): AdviceTarget | null {
  if (subject.relPath && /\.(md|xmind)$/i.test(subject.relPath)) {
    const root = subject.root ?? ctx.root;
    if (!ctx.folders.some((f) => sameRoot(f.root, root)) && !sameRoot(root, ctx.root)) return null;
    const change = changes.find(
      (c) => c.relPath === subject.relPath && sameRoot(c.root, root) && (!subject.sheetId || c.sheetId === subject.sheetId),
    );
    // a file deleted in this very change takes no comment
    if (change?.op === "delete") return null;
    const sheetId = change?.sheetId ?? subject.sheetId;
    return { kind: "file", root, relPath: subject.relPath, ...(sheetId ? { sheetId, sheetTitle: change?.sheetTitle ?? "" } : {}) };
  }
  if ((subject.kind === "reminder" || subject.kind === "contact") && subject.id && !changes.some((c) => c.id === subject.id && c.op === "delete"))
    return { kind: subject.kind, id: subject.id, title: subject.label };
  return null;
}

/** The actions as new "advisor:<slug>:<date>" cards: the first 6, none whose id is in the inbox or already in the batch. */
export function actionCards(actions: readonly AdvisorAction[], existing: ReadonlySet<string>, now: Date): InboxSuggestion[] {
  const out: InboxSuggestion[] = [];
  const ids = new Set<string>();
  for (const a of actions.slice(0, ACTIONS_MAX)) {
    const id = `advisor:${reviewSlug(a.title)}:${localDay(now)}`;
    if (existing.has(id) || ids.has(id)) continue;
    ids.add(id);
    out.push({ ...a, id, priority: a.priority || 3, status: "new", createdAt: now.toISOString() });
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// a run

let busy = false;

export const changeAdvisorRunning = () => busy;

const quietly = async <T>(p: () => Promise<T>, empty: T): Promise<T> => {
  try {
    return await p();
  } catch {
    return empty;
  }
};

/** Runs the fourteen steps over the changes with a gathered context; never throws. */
export async function adviseChanges(
  changes: readonly PendingChange[],
  ctx: AdvisorRunContext,
  deps: AdvisorDeps,
  signal?: AbortSignal,
): Promise<void> {
  const root = ctx.root;
  const wanted = new Map<string, PendingChange>();
  for (const c of changes) if ((ADVISOR_KINDS as readonly string[]).includes(c.kind) && !wanted.has(itemKey(c))) wanted.set(itemKey(c), c);
  if (!root || wanted.size === 0 || !ctx.switches.enabled || !isUsableProfile(ctx.settings)) return;
  const cli = isCliProvider(ctx.settings.provider);
  const runId = startRun(root, {
    kind: "change-advisor",
    trigger: "event",
    engine: cli ? "cli" : "llm",
    title: ADVISOR_TITLE,
    detail: `변경 ${wanted.size}건`,
  });
  const finish = (patch: Parameters<typeof finishRun>[2]) => {
    if (runId) finishRun(root, runId, patch, deps.now().getTime());
  };
  try {
    // facts per distinct item
    const items = (await Promise.all([...wanted.values()].map((c) => itemOf(c, ctx, deps)))).filter((i): i is Item => i !== null);
    const kept = items.map((i) => i.change);
    if (kept.length === 0 || signal?.aborted) {
      finish({ status: "skip", counts: { judges: 0, advice: 0, actions: 0 } });
      return;
    }

    // the context
    const focus = deps.focus();
    const focusTerms = stickyFocusTerms((t) => deps.keywords(t), focus);
    const titles = kept.map((c) => c.title);
    const excerptTexts = (n: number) => items.map((i) => (i.excerpt?.text ?? "").replace(/\s+/g, " ").slice(0, n));
    const refs = kept.map((c) => c.relPath || c.id || "").filter(Boolean);
    const query = [...deps.keywords([...titles, ...excerptTexts(400)]).slice(0, 12), ...focusTerms.slice(0, 4)].join(" ");
    const firstNote = kept.find((c) => c.kind === "note") ?? kept[0];
    const [ontology, perFolder, web, events] = await Promise.all([
      ctx.desktop && ctx.ontology
        ? quietly(() => deps.ontology(root, [...deps.keywords([...titles, ...excerptTexts(600)]), ...focusTerms.slice(0, 6)], refs), "")
        : Promise.resolve(""),
      Promise.all(
        ctx.folders.map(async (f) => {
          const exclude = kept.filter((c) => c.relPath && sameRoot(c.root, f.root)).map((c) => c.relPath!);
          const got = await quietly(() => deps.folderDocs(f.root, query, { excludeRelPaths: exclude, maxDocs: 4 }), {
            docs: [],
            noteTitles: [],
          } as FolderDocuments);
          return got.docs.map((d) => ({ ...d, root: f.root, title: `[${f.name}] ${d.title}` }));
        }),
      ),
      ctx.switches.webSearch && !cli ? quietly(() => deps.web(firstNote.title), [] as WebResult[]) : Promise.resolve([] as WebResult[]),
      quietly(() => deps.events(ctx, deps.model), [] as CalendarEvent[]),
    ]);
    const folderDocs: Array<FolderDoc & { root: string }> = perFolder
      .flat()
      .sort((a, b) => b.score - a.score)
      .slice(0, 8)
      .map((d) => ({ ...d, snippet: maskCredentials(d.snippet) }));
    const inbox = readInbox(root)
      .suggestions.slice(0, 30)
      .map((s) => ({ id: s.id, title: s.title, since: s.firstSeenAt || s.createdAt }));

    // the evidence snippets
    const evidence = folderDocs.slice(0, 6).flatMap((d) => bodyFacts({ kind: "note", label: d.title, root: d.root, relPath: d.relPath }, d.snippet));

    // one judge per kind, in parallel
    const comments = deps.host.comments(root);
    const byKind = new Map<AdvisorKind, Item[]>();
    for (const i of items) byKind.set(i.change.kind as AdvisorKind, [...(byKind.get(i.change.kind as AdvisorKind) ?? []), i]);
    const call = { settings: ctx.settings, model: deps.model, root, webAllowed: ctx.switches.webSearch, desktop: ctx.desktop };
    const focusBlock = stickyFocusBlock(focus);
    const answers: JudgeAnswer[] = await Promise.all(
      [...byKind.entries()].map(async ([kind, group]) => {
        const open = comments
          .filter((c) => c.author === "ai-advisor" && c.advice && c.advice.judge === kind && !c.resolved && c.advice.status !== "resolved")
          .sort((a, b) => b.updatedAt - a.updatedAt)
          .slice(0, 20);
        const openAdvice: OpenAdvice[] = open.map((c) => ({
          issueKey: c.advice!.issueKey,
          status: c.advice!.status,
          conclusion: c.advice!.conclusion,
          replies: comments
            .filter((r) => r.parentId === c.id && r.author === "user")
            .map((r) => r.body)
            .slice(0, 3),
        }));
        const changesOfKind = group.map((g) => g.change);
        const facts = [...group.flatMap((g) => g.facts), ...evidence];
        const user = judgeUserMessage({
          kind,
          workspaceName: ctx.workspaceName,
          focusBlock,
          changes: changesOfKind,
          facts,
          excerpts: group.flatMap((g) => (g.excerpt ? [g.excerpt] : [])),
          sections: {
            folderDocs,
            noteTitles: ctx.noteTitles,
            ontology,
            reminders: ctx.reminders,
            events: events.map((e) => ({ title: e.title, startIso: e.startIso, allDay: e.allDay })),
            contacts: ctx.contacts,
            mindmaps: ctx.mindmaps,
            web,
            inbox,
          },
          openAdvice,
        });
        try {
          const text = await callJudge(call, kind, judgeSystem(kind, stickyFocusRule(focus)), user);
          return parseJudgeAnswer(
            text,
            kind,
            changesOfKind,
            openAdvice.map((a) => a.issueKey),
            facts.map((f) => f.ref),
          );
        } catch {
          return emptyAnswer();
        }
      }),
    );
    const judges = answers.length;
    const { findings, weakEvidence } = aggregateFindings(answers.flatMap((a) => a.findings));
    const actions = answers.flatMap((a) => a.actions);
    const resolvedKeys = [...new Set(answers.flatMap((a) => a.resolvedIssueKeys))];
    const weak: Record<string, number> = weakEvidence > 0 ? { weakEvidence } : {};
    if (signal?.aborted || (findings.length === 0 && actions.length === 0 && resolvedKeys.length === 0)) {
      finish({ status: "skip", counts: { judges, advice: 0, actions: 0, ...weak } });
      return;
    }

    // the advice
    const now = deps.now();
    let advised = 0;
    let firstNoteHref = "";
    const conclusions: string[] = [];
    for (const f of findings) {
      const target = adviceTarget(f.subject, kept, ctx);
      if (!target) continue;
      const written = deps.host.upsertAdvice(
        root,
        {
          text: adviceBody(f),
          advice: {
            judge: f.judge,
            issueKey: f.issueKey,
            status: "open",
            conclusion: f.conclusion,
            evidence: f.evidence,
            ...(f.impact ? { impact: f.impact } : {}),
            nextAction: f.nextAction,
            related: f.related,
            severity: f.severity,
          },
          ...(f.subject.nodeId ? { subject: { nodeId: f.subject.nodeId } } : {}),
          ...(f.diagram !== undefined ? { diagram: f.diagram } : {}),
        },
        target,
        now.getTime(),
      );
      if (!written) continue;
      advised++;
      conclusions.push(f.conclusion);
      if (!firstNoteHref && target.kind === "file" && sameRoot(target.root, root) && /\.md$/i.test(target.relPath)) firstNoteHref = target.relPath;
    }
    if (advised > 0)
      logActivity(root, { ...ADVISOR_AGENT, kind: "master-run", title: ADVICE_ACTIVITY_TITLE, detail: conclusions.slice(0, 3).join(" · ") }, now);

    // the actions
    const state = readInbox(root);
    const cards = actionCards(actions, new Set(state.suggestions.map((s) => s.id)), now);
    if (cards.length > 0) writeInbox(root, { ...state, suggestions: ingestBatch(state.suggestions, cards, () => true) });

    // the likely resolved issues
    const resolvedCandidates = resolvedKeys.length ? deps.host.markResolvedCandidates(root, resolvedKeys, now.getTime()) : 0;

    finish({
      status: "ok",
      counts: {
        judges,
        advice: advised,
        actions: cards.length,
        ...weak,
        ...(resolvedCandidates > 0 ? { resolvedCandidates } : ({} as Record<string, number>)),
      },
      ...(firstNoteHref ? { href: firstNoteHref, hrefLabel: ADVISOR_TITLE } : cards.length > 0 ? { resultSurface: "inbox" as const } : {}),
    });
  } catch (error) {
    finish({ status: "error", error: error instanceof Error ? error.message : String(error) });
  }
}

// ---------------------------------------------------------------------------------------------
// the real context and reach

const fileName = (relPath: string) => (relPath.split("/").pop() ?? relPath).replace(/\.(md|xmind)$/i, "");

/** The run's context from the open workspace; null without a main root, a host or an AI profile. */
export async function gatherAdvisorContext(host: AdvisorHost): Promise<AdvisorRunContext | null> {
  const snapshot = workspaceSnapshot();
  const root = snapshot.root ?? "";
  if (!root) return null;
  const settings = await host.callSettings(root);
  if (!settings?.provider) return null;
  const switches = host.switches(root);
  const desktop = isDesktop();
  const folders = (snapshot.folders.length ? snapshot.folders : [{ root, name: displayName(root) }]).map((f) => ({
    root: f.root,
    name: f.name || displayName(f.root),
  }));
  const info = readWorkspaceInfo(root);
  const access = await quietly(backgroundAccess, { reminders: false, calendar: false });
  // a background run never raises the contacts consent question either
  const contactsAllowed = desktop && (await quietly(() => contactsClient.authorizationStatus(), "denied" as const)) === "authorized";
  const now = Date.now();
  const [perFolder, reminders, events, contacts] = await Promise.all([
    Promise.all(
      folders.map(async (f) => {
        const api = getWorkspaceApi(f.root);
        // the titles only: the back end's digest where it keeps one (no note's text crosses
        // over; a body that may be sealed counts as secret), else a scan
        const titled = async (): Promise<Array<{ name: string }>> =>
          api.noteDigest
            ? (await api.noteDigest()).filter((n) => !n.secret && !n.envelope).map((n) => ({ name: noteStem(n.relPath) }))
            : (await api.scan()).filter((n) => !isSecretText(n.text));
        const [notes, files] = await Promise.all([quietly(titled, []), quietly(() => api.listFiles(), [])]);
        return {
          // a secret note gives no title either
          titles: notes.map((n) => `[${f.name}] ${n.name}`),
          maps: files
            .filter((x) => /\.xmind$/i.test(x.relPath))
            .map((x) => ({ root: f.root, title: `[${f.name}] ${fileName(x.relPath)}`, relPath: x.relPath })),
        };
      }),
    ),
    access.reminders ? quietly(() => remindersClient.fetchIncomplete(), []) : Promise.resolve([]),
    access.calendar ? quietly(() => calendarClient.upcoming(EVENT_DAYS), [] as CalendarEvent[]) : Promise.resolve([] as CalendarEvent[]),
    contactsAllowed ? quietly(() => contactsClient.list(), []) : Promise.resolve([]),
  ]);
  return {
    root,
    workspaceName: info.displayName?.trim() || displayName(root),
    overview: info.overview?.trim() ?? "",
    settings,
    switches,
    desktop,
    ontology: desktop,
    folders,
    noteTitles: perFolder.flatMap((p) => p.titles).slice(0, NOTE_TITLES_MAX),
    reminders: reminders
      .filter((r) => !r.completed)
      .map((r) => {
        const due = r.dueIso ? Date.parse(r.dueIso) : NaN;
        return { title: r.title, ...(r.dueIso ? { dueIso: r.dueIso } : {}), ...(Number.isFinite(due) && due < now ? { overdue: true } : {}) };
      }),
    events,
    contacts: contacts.slice(0, CONTACTS_MAX).map((c) => ({ name: c.displayName, ...(c.organization ? { org: c.organization } : {}) })),
    mindmaps: perFolder.flatMap((p) => p.maps).slice(0, MINDMAPS_MAX),
  };
}

/** The real reach of a run over the workspace, the model services and the hub's context builders. */
export function advisorDeps(host: AdvisorHost): AdvisorDeps {
  const listed = new Map<string, Promise<Set<string>>>();
  const pathsOf = (root: string) => {
    let p = listed.get(root);
    if (!p) {
      const api = getWorkspaceApi(root);
      p = Promise.all([quietly(() => api.listNotes(), []), quietly(() => api.listFiles(), [])]).then(
        ([n, f]) => new Set([...n, ...f].map((e) => e.relPath)),
      );
      listed.set(root, p);
    }
    return p;
  };
  return {
    host,
    model: currentModel(),
    async readNote(root, relPath) {
      const doc = await getWorkspaceApi(root).readNote(relPath);
      if (isSecretMeta(doc.meta) || hasSecretEnvelope(doc.markdownBody)) return "secret";
      return { frontMatter: doc.meta.extra ?? {}, body: doc.markdownBody };
    },
    exists: async (root, relPath) => (await pathsOf(root)).has(relPath),
    folderDocs: (root, query, options) => folderDocuments(root, query, options),
    ontology: (root, terms, refs) => ontologyContextText(root, { terms, refs, kindHint: "change-advisor" }),
    keywords: (texts) => ontologyKeywords(texts),
    web: (query) => webSearchContext(query, { maxResults: 3 }),
    events: (ctx, model) =>
      gatedEvents(
        {
          workspaceName: ctx.workspaceName,
          overview: ctx.overview,
          notes: ctx.noteTitles.slice(0, 20).map((title) => ({ relPath: "", title, modifiedMs: 0 })),
          upcomingEvents: ctx.events,
        } as unknown as InboxSnapshot,
        ctx.settings,
        model,
      ),
    focus: () => readStickyFocus(),
    now: () => new Date(),
  };
}

/**
 * One run over the changes the scheduler took: the context gathered from the open workspace, then
 * the fourteen steps. One run at a time; it never throws (a failure is recorded as the AI run's error).
 */
export async function runChangeAdvisor(changes: PendingChange[], opts?: { signal?: AbortSignal }): Promise<void> {
  const host = advisorHost();
  if (busy || !host || changes.length === 0) return;
  busy = true;
  try {
    const ctx = await gatherAdvisorContext(host).catch(() => null);
    if (!ctx || opts?.signal?.aborted) return;
    await adviseChanges(changes, ctx, advisorDeps(host), opts?.signal);
  } catch {
    // adviseChanges records its own failures; the context's are nothing to record
  } finally {
    busy = false;
  }
}
