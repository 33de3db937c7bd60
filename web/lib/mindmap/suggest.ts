// The host's side of "find related items": the candidates a topic could link to (recent notes and
// files, open reminders, upcoming events, contacts, and what the knowledge graph knows for the
// topic's words), ranked and cut to what one AI request carries, then the AI's answer turned into
// refs the editor can link. A newer run makes an older one's answer void.
import type { RunLog } from "@/lib/ai";
import { ontologyTerms } from "@/lib/graph";

import type { TopicRef } from "./model";

/** What the editor sends about a topic. */
export interface TopicContext {
  title: string;
  note?: string;
  parentTitle?: string;
  siblingTitles?: string[];
  childTitles?: string[];
  refs?: string[];
}

export type CandidateKind = "note" | "file" | "mindmap" | "reminder" | "calendar" | "contact";

export interface Candidate {
  /** "<root>::<path>" for documents, the item's id otherwise. */
  id: string;
  kind: CandidateKind;
  title: string;
  snippet?: string;
  root?: string;
  relPath?: string;
  listName?: string;
  /** Reminders: in one of the workspace's own lists. */
  ownList?: boolean;
  startIso?: string;
  location?: string;
  calendarName?: string;
}

export interface DocumentItem {
  root: string;
  relPath: string;
  title: string;
  text?: string;
  modifiedMs: number;
}

/** Everything the host can offer, before the cuts. */
export interface CandidatePool {
  notes: DocumentItem[];
  files: DocumentItem[];
  reminders: Array<{ id: string; title: string; notes?: string; listName?: string; ownList?: boolean }>;
  events: Array<{ id: string; title: string; startIso?: string; location?: string; calendarName?: string }>;
  contacts: Array<{ id: string; title: string }>;
}

export interface GraphSource {
  kind: string;
  ref: string;
  title?: string;
}

export interface GraphContextAnswer {
  available: boolean;
  entities: Array<{ score: number; sources: GraphSource[] }>;
}

/** The knowledge graph's context for a set of words; `available` false when there is no graph. */
export interface GraphContext {
  find(root: string, query: { terms: string[]; refs?: string[] }): Promise<GraphContextAnswer>;
}

/** The graph context while no graph answers. */
export const noGraphContext: GraphContext = { find: async () => ({ available: false, entities: [] }) };

export interface AiSuggestion {
  ref: string;
  label: string;
  kind: string;
  reason: string;
}

export interface AiSuggestAnswer {
  suggestions: AiSuggestion[];
  enrichment?: { note?: string; dueDate?: string };
}

export interface SuggestRequest {
  context: TopicContext;
  terms: string[];
  candidates: Candidate[];
}

/** One suggestion the editor offers: the ref to link and why. */
export interface RefSuggestion {
  ref: TopicRef;
  label: string;
  reason: string;
}

export interface SuggestResult {
  suggestions: RefSuggestion[];
  enrichment?: { note?: string; dueDate?: string };
}

export const NOTE_CANDIDATES = 60;
export const FILE_CANDIDATES = 40;
export const REMINDER_CANDIDATES = 60;
export const EVENT_CANDIDATES = 30;
export const SCORED_DOCUMENTS = 40;
export const UNSCORED_DOCUMENTS = 24;
export const OTHER_ITEMS = 20;
export const MAX_SUGGESTIONS = 6;

/** The topic's words: those of its title, parent, siblings and memo as the knowledge graph reads search words (lower-cased, 2 characters or more, common words left out, each once, at most 40). */
export function contextTerms(ctx: TopicContext): string[] {
  return ontologyTerms([ctx.title, ctx.parentTitle ?? "", ...(ctx.siblingTitles ?? []), ctx.note ?? ""]);
}

const docId = (root: string, relPath: string) => `${root}::${relPath}`;
const newestFirst = (a: DocumentItem, b: DocumentItem) => b.modifiedMs - a.modifiedMs;
const docKind = (relPath: string): CandidateKind => (/\.xmind$/i.test(relPath) ? "mindmap" : /\.md$/i.test(relPath) ? "note" : "file");

/** The candidates before ranking: recent notes and files (not `self`), open reminders, events and contacts. */
export function poolCandidates(pool: CandidatePool, self: { root: string; relPath: string }): { documents: Candidate[]; others: Candidate[] } {
  const selfId = docId(self.root, self.relPath);
  const docs = (items: DocumentItem[], n: number, kind?: CandidateKind) =>
    [...items]
      .filter((d) => docId(d.root, d.relPath) !== selfId)
      .sort(newestFirst)
      .slice(0, n)
      .map(
        (d): Candidate => ({
          id: docId(d.root, d.relPath),
          kind: kind ?? docKind(d.relPath),
          title: d.title,
          snippet: d.text?.slice(0, 140),
          root: d.root,
          relPath: d.relPath,
        }),
      );
  const documents = [...docs(pool.notes, NOTE_CANDIDATES, "note"), ...docs(pool.files, FILE_CANDIDATES)];
  const others: Candidate[] = [
    ...pool.reminders
      .slice(0, REMINDER_CANDIDATES)
      .map(
        (r): Candidate => ({ id: r.id, kind: "reminder", title: r.title, snippet: r.notes?.slice(0, 100), listName: r.listName, ownList: r.ownList }),
      ),
    ...pool.events
      .slice(0, EVENT_CANDIDATES)
      .map(
        (e): Candidate => ({ id: e.id, kind: "calendar", title: e.title, startIso: e.startIso, location: e.location, calendarName: e.calendarName }),
      ),
    ...pool.contacts.map((c): Candidate => ({ id: c.id, kind: "contact", title: c.title })),
  ];
  return { documents, others };
}

const termHits = (c: Candidate, terms: readonly string[]) => {
  const text = `${c.title} ${c.snippet ?? ""}`.toLowerCase();
  return terms.filter((t) => text.includes(t)).length;
};

/**
 * The candidates one request carries: the graph's sources added to the documents (not `self`),
 * everything ranked by graph score, then terms found (+1 for reminders of the workspace's own
 * lists), then original order; the scoring documents (at most 40) or, when none scores, the first
 * 24, plus the first 20 other items.
 */
export function rankCandidates(
  documents: readonly Candidate[],
  others: readonly Candidate[],
  terms: readonly string[],
  graph: GraphContextAnswer,
  self: { root: string; relPath: string },
): Candidate[] {
  const selfId = docId(self.root, self.relPath);
  const docs = [...documents];
  const scores = new Map<string, number>();
  if (graph.available) {
    for (const e of graph.entities) {
      for (const s of e.sources) {
        if (s.kind !== "note" && s.kind !== "file" && s.kind !== "mindmap") continue;
        const id = s.ref.includes("::") ? s.ref : docId(self.root, s.ref);
        if (id === selfId) continue;
        if (!docs.some((d) => d.id === id)) {
          const [root, relPath] = [id.slice(0, id.indexOf("::")), id.slice(id.indexOf("::") + 2)];
          docs.push({ id, kind: s.kind as CandidateKind, title: s.title ?? relPath, root, relPath });
        }
        scores.set(id, Math.max(scores.get(id) ?? 0, e.score));
      }
    }
  }
  const rank = (list: readonly Candidate[]) =>
    list
      .map((c, i) => ({ c, i, g: scores.get(c.id) ?? 0, h: termHits(c, terms) + (c.kind === "reminder" && c.ownList ? 1 : 0) }))
      .sort((a, b) => b.g - a.g || b.h - a.h || a.i - b.i);
  const rankedDocs = rank(docs);
  const scoring = rankedDocs.filter((r) => r.g > 0 || r.h > 0);
  const chosen = scoring.length > 0 ? scoring.slice(0, SCORED_DOCUMENTS) : rankedDocs.slice(0, UNSCORED_DOCUMENTS);
  return [
    ...chosen.map((r) => r.c),
    ...rank(others)
      .slice(0, OTHER_ITEMS)
      .map((r) => r.c),
  ];
}

/** A candidate as the ref a topic keeps. */
export function candidateRef(c: Candidate): TopicRef {
  switch (c.kind) {
    case "reminder":
      return { kind: "reminder", id: c.id, listName: c.listName, title: c.title };
    case "calendar":
      return { kind: "calendar", id: c.id, calendarName: c.calendarName, title: c.title, startIso: c.startIso };
    case "contact":
      return { kind: "contact", id: c.id, title: c.title };
    default:
      return { kind: c.kind, root: c.root!, relPath: c.relPath!, name: c.title };
  }
}

/** The AI's answer held to what was offered: known candidates only, at most 6, reasons of 120 characters, a memo of 600 and a due date "YYYY-MM-DD". */
export function readAnswer(answer: AiSuggestAnswer, candidates: readonly Candidate[]): SuggestResult {
  const byId = new Map(candidates.map((c) => [c.id, c]));
  const seen = new Set<string>();
  const suggestions: RefSuggestion[] = [];
  for (const s of answer.suggestions ?? []) {
    const c = byId.get(s.ref);
    if (!c || seen.has(c.id)) continue;
    seen.add(c.id);
    suggestions.push({ ref: candidateRef(c), label: s.label || c.title, reason: (s.reason ?? "").slice(0, 120) });
    if (suggestions.length >= MAX_SUGGESTIONS) break;
  }
  const note = answer.enrichment?.note?.trim().slice(0, 600);
  const due = answer.enrichment?.dueDate;
  const dueDate = due && /^\d{4}-\d{2}-\d{2}$/.test(due) ? due : undefined;
  return { suggestions, ...(note || dueDate ? { enrichment: { ...(note ? { note } : {}), ...(dueDate ? { dueDate } : {}) } } : {}) };
}

export interface SuggesterDeps {
  /** The mind map the topic is in (left out of the candidates). */
  self: { root: string; relPath: string };
  pool(): Promise<CandidatePool>;
  graph: GraphContext;
  /** The model call; without one (no AI settings) nothing is suggested. */
  ai?: (request: SuggestRequest) => Promise<AiSuggestAnswer>;
  runLog?: RunLog;
}

/**
 * The host's `onSuggestRefs`: answers the suggestions for a topic, or null when a newer run was
 * started meanwhile (its answer is void). Failures answer no suggestions and are logged.
 */
export function createRefSuggester(deps: SuggesterDeps): (ctx: TopicContext) => Promise<SuggestResult | null> {
  let latest = 0;
  return async (ctx) => {
    const seq = ++latest;
    if (!deps.ai || ctx.title.trim().length < 2) return { suggestions: [] };
    const finish = deps.runLog?.(deps.self.root, { kind: "mindmap-refs", trigger: "user", engine: "llm", title: ctx.title, detail: "" });
    try {
      const terms = contextTerms(ctx);
      const pool = poolCandidates(await deps.pool(), deps.self);
      const graph =
        terms.length > 0
          ? await deps.graph.find(deps.self.root, { terms, refs: ctx.refs }).catch(() => ({ available: false, entities: [] }))
          : { available: false, entities: [] };
      const candidates = rankCandidates(pool.documents, pool.others, terms, graph, deps.self);
      if (seq !== latest) {
        finish?.({ status: "skip", detail: "superseded" });
        return null;
      }
      const result = readAnswer(await deps.ai({ context: ctx, terms, candidates }), candidates);
      finish?.({
        status: "ok",
        detail: `${result.suggestions.length} suggestions`,
        counts: { candidates: candidates.length, suggestions: result.suggestions.length },
      });
      return seq === latest ? result : null;
    } catch (error) {
      finish?.({ status: "error", detail: "failed", error: String(error instanceof Error ? error.message : error).slice(0, 200) });
      return seq === latest ? { suggestions: [] } : null;
    }
  };
}
