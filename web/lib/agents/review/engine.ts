// One review: the context gathered in parallel, the model call (an API profile's chat turn of
// 3,000 tokens, or a read-only CLI run), the lenient parse, then the surfaces: the comment or the
// review note, the ontology's entities, the inbox batches and the AI run. One review at a time per
// reviewer; every failure is recorded and answers the empty result.
import { isCliProvider, isUsableProfile, type ModelCallSettings } from "@/lib/ai";

import { logActivity } from "../activity";
import { systemAgent } from "../team";
import { type FolderDocuments, type PersonalData, type WebResult } from "../context";
import { readInbox, suppressedToday, writeInbox } from "../inbox/store";
import { type HubModel, readOnlyCliText } from "../master/prompts";
import { finishRun, recordRun, startRun } from "../runLog";
import { emptyResult, isEmptyResult, type ReviewConfig, type ReviewResult, type ReviewSubject } from "./model";
import { parseReview, REVIEW_MAX_TOKENS, ITEM_REVIEW_SYSTEM, reviewCliPrompt, reviewUserMessage, type ReviewContext } from "./prompt";
import {
  instancesToOntology,
  noteWorthy,
  REVIEW_NOTE,
  REVIEW_NOTE_TITLE,
  reviewCommentBody,
  reviewInboxBatches,
  reviewSource,
  type IngestEntity,
} from "./surfaces";

export type ReviewTrigger = "manual" | "periodic" | "change";

export interface ReviewOptions {
  workspaceName: string;
  aiSettings: ModelCallSettings | null;
  config: ReviewConfig;
  desktop: boolean;
  ontologySupported: boolean;
  trigger?: ReviewTrigger;
  resultSurface?: "note" | "comment";
  maxFolderDocs?: number;
}

/** What a review reaches outside the hub's own stores. */
export interface ReviewHost {
  mainRoot(): string;
  model(): HubModel;
  keywords(texts: readonly string[]): string[];
  ontology(root: string, terms: string[], refs: string[]): Promise<string>;
  folderDocs(root: string, query: string, options: { excludeRelPaths?: string[]; maxDocs?: number }): Promise<FolderDocuments>;
  personal(subject: ReviewSubject, terms: string[]): Promise<PersonalData>;
  web(subject: ReviewSubject, query: string): Promise<WebResult[]>;
  /** Posts the result as one "ai-review" comment on the file (or the sheet). */
  comment(root: string, target: { relPath: string; sheetId?: string; sheetTitle?: string }, body: string): void;
  /** Puts the new section on top of the review note (made when missing). */
  writeReviewNote(root: string, subject: ReviewSubject, result: ReviewResult, at: Date): Promise<void>;
  /** Ingests entities (reset false), then refreshes the reasoning quietly and marks the graph stale. */
  ingest(
    root: string,
    extraction: { entities: IngestEntity[]; relations: Array<{ source: string; target: string; predicate: string }> },
    source: { kind: string; ref: string; title: string },
  ): Promise<void>;
  entityId(kind: "object" | "activity", name: string): string;
  now(): Date;
}

const TRIGGER_OF = { manual: "user", periodic: "interval", change: "event" } as const;
const REVIEW_AGENT_ID = systemAgent("review", REVIEW_NOTE_TITLE).agentId;

export interface Gathered extends ReviewContext {}

/** The longest one source of context may take; a slower one counts as empty. */
export const GATHER_MS = 12_000;

function within<T>(p: Promise<T>, empty: T, ms = GATHER_MS): Promise<T> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const late = new Promise<T>((ok) => (timer = setTimeout(() => ok(empty), ms)));
  return Promise.race([p.catch(() => empty), late]).finally(() => clearTimeout(timer));
}

/** The subject's terms, then the ontology, folder documents, personal data and web context in parallel. */
export async function gatherContext(host: ReviewHost, subject: ReviewSubject, options: ReviewOptions): Promise<Gathered> {
  const text = (subject.text ?? "").replace(/\s+/g, " ").trim().slice(0, 800);
  const terms = host.keywords([subject.title, subject.parentTitle ?? "", ...(subject.siblingTitles ?? []).slice(0, 8), text].filter(Boolean));
  const query = terms.slice(0, 12).join(" ");
  const noPersonal: PersonalData = { reminders: [], events: [], contacts: [] };
  const [ontology, folder, personal, web] = await Promise.all([
    options.desktop ? within(host.ontology(subject.root, terms, subject.refs ?? []), "") : Promise.resolve(""),
    within(
      host.folderDocs(subject.root, query, {
        ...(subject.relPath ? { excludeRelPaths: [subject.relPath] } : {}),
        maxDocs: options.maxFolderDocs ?? 8,
      }),
      { docs: [], noteTitles: [] } as FolderDocuments,
    ),
    options.desktop ? within(host.personal(subject, terms), noPersonal) : Promise.resolve(noPersonal),
    options.config.webSearch ? within(host.web(subject, query), [] as WebResult[], GATHER_MS * 4) : Promise.resolve([] as WebResult[]),
  ]);
  return {
    ...(ontology ? { ontology } : {}),
    folderDocs: folder.docs,
    crossEntity: { ...personal, mindmaps: [], noteTitles: folder.noteTitles },
    web,
  };
}

/** The model's answer text; rejects when no call can be made here. */
async function callModel(host: ReviewHost, subject: ReviewSubject, options: ReviewOptions, user: string): Promise<string> {
  const settings = options.aiSettings!;
  const model = host.model();
  if (isCliProvider(settings.provider)) {
    if (!options.desktop || !subject.root) throw new Error("CLI agents run on the desktop only");
    // the prompt carries outside text: the run may read and search, never write
    return readOnlyCliText(model, settings, subject.root, reviewCliPrompt(user, options.config.webSearch));
  }
  const answer = await model.chatComplete(settings, {
    system: ITEM_REVIEW_SYSTEM,
    messages: [{ role: "user", content: user }],
    maxTokens: REVIEW_MAX_TOKENS,
  });
  return answer.text;
}

export interface Reviewer {
  review(subject: ReviewSubject, options: ReviewOptions): Promise<ReviewResult>;
  running(): boolean;
}

export function createReviewer(host: ReviewHost): Reviewer {
  let busy = false;
  return {
    running: () => busy,
    async review(subject, options) {
      const root = host.mainRoot();
      const settings = options.aiSettings;
      if (busy || !root || !subject.root || !settings?.provider || !isUsableProfile(settings) || !subject.title.trim()) return emptyResult();
      busy = true;
      const trigger = options.trigger ?? "manual";
      const surface = options.resultSurface ?? "note";
      const runTrigger = TRIGGER_OF[trigger];
      const engine = isCliProvider(settings.provider) ? "cli" : "llm";
      const runId = startRun(root, { kind: "review", trigger: runTrigger, engine, title: "AI 리뷰", detail: subject.title });
      try {
        const ctx = await gatherContext(host, subject, options);
        const user = reviewUserMessage(options.workspaceName, subject, ctx);
        const answer = await callModel(host, subject, options, user).catch(() => "");
        const result = parseReview(answer);
        if (isEmptyResult(result)) {
          const skip = { status: "skip" as const, counts: { insights: 0, instances: 0, actions: 0 } };
          if (runId) finishRun(root, runId, { ...skip, detail: subject.title });
          else recordRun(root, { kind: "review", trigger: runTrigger, engine: "llm", title: "AI 리뷰", ...skip });
          return result;
        }
        const at = host.now();
        if (surface === "comment" && subject.relPath) {
          host.comment(
            subject.root,
            { relPath: subject.relPath, ...(subject.sheetId ? { sheetId: subject.sheetId, sheetTitle: subject.sheetTitle ?? "" } : {}) },
            reviewCommentBody(result),
          );
        } else if (surface === "note" && noteWorthy(result)) {
          try {
            await host.writeReviewNote(root, subject, result, at);
            logActivity(root, {
              agentId: REVIEW_AGENT_ID,
              agentName: REVIEW_NOTE_TITLE,
              kind: "master-run",
              title: `${subject.title} 리뷰`,
              detail: [...result.assessment].slice(0, 120).join(""),
              href: REVIEW_NOTE,
              hrefLabel: REVIEW_NOTE_TITLE,
            });
          } catch {
            // the note is a convenience; the rest of the result still lands
          }
        }
        let ingested = 0;
        if (options.config.autoInstances && options.desktop && options.ontologySupported) {
          const extraction = instancesToOntology(result.instances, host.entityId);
          if (extraction.entities.length > 0) {
            try {
              await host.ingest(subject.root, extraction, reviewSource(subject));
              ingested = extraction.entities.length;
            } catch {
              // the graph keeps what it had
            }
          }
        }
        const state = readInbox(root);
        const batch = reviewInboxBatches(subject, result, {
          trigger,
          withObjects: options.desktop && options.ontologySupported,
          existing: new Set(state.suggestions.map((s) => s.id)),
          suppressed: suppressedToday(root, at),
          now: at,
        });
        if (batch.length > 0) writeInbox(root, { ...state, suggestions: [...batch, ...state.suggestions] });
        const done = {
          status: "ok" as const,
          counts: { insights: result.insights.length, instances: ingested, actions: result.nextActions.length + result.connections.length },
          ...(surface === "note" ? { href: REVIEW_NOTE, hrefLabel: REVIEW_NOTE_TITLE } : {}),
        };
        if (runId) finishRun(root, runId, done);
        return result;
      } catch (error) {
        if (runId) finishRun(root, runId, { status: "error", error: error instanceof Error ? error.message : String(error) });
        return emptyResult();
      } finally {
        busy = false;
      }
    },
  };
}
