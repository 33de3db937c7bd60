// The AI review and the comment answers put together: their hosts over the workspace, the
// comments, the knowledge graph and the workspace's AI profiles; the manual review with its
// run-plan dialog; the periodic review and the review of a mind map on change; the answers to
// questions asked in comments.
import type { QueryClient } from "@tanstack/react-query";

import {
  type AnswerComment,
  createAnswerer,
  createReviewer,
  currentModel,
  folderDocuments,
  keepClosedResult,
  ontologyContextText,
  ontologyKeywords,
  planContent,
  readReviewLog,
  readTeam,
  recordAccepted,
  recordReviewLog,
  relatedPersonalData,
  reviewConfigOf,
  REVIEW_NOTE,
  REVIEW_NOTE_TITLE,
  reviewNoteBody,
  reviewPlanDialog,
  reopenReviewPlan,
  type ReviewHost,
  type ReviewResult,
  type ReviewSubject,
  type ReviewTrigger,
  runCandidate,
  subjectWebContext,
  webSearchContext,
  type CandidateHost,
  type Reviewer,
  type Answerer,
  type AnswerHost,
} from "@/lib/agents";
import { isCliProvider, isUsableProfile } from "@/lib/ai";
import { isDesktop } from "@/lib/client";
import { addComment, readComments, type CommentTarget } from "@/lib/comments";
import { extractText } from "@/lib/extract";
import { clearOntologySnapshot, entityId, graphClient, graphKeys, refreshReasoningQuietly } from "@/lib/graph";
import { currentLang, translate } from "@/lib/i18n";
import { isSecretMeta } from "@/lib/secret";
import { advisorSettings, callSettings, prepareCredentials, readAiSettings, readSettingsSlice, reviewSettings } from "@/lib/settings";
import { normalizeRoot } from "@/lib/paths";
import { getWorkspaceApi, saveNote, showNotice, workspaceSnapshot } from "@/lib/workspace";

// ---------------------------------------------------------------------------------------------
// the window's query client, handed in by the review's frame service

let queryClient: QueryClient | null = null;
export function setReviewQueryClient(next: QueryClient | null): void {
  queryClient = next;
}

const say = (key: string, params?: Record<string, string | number>) => translate(currentLang(), key, params);
const mainRoot = () => workspaceSnapshot().root ?? "";

export function workspaceName(root: string): string {
  return workspaceSnapshot().folders.find((f) => f.root === root)?.name || root.split(/[\\/]/).filter(Boolean).pop() || root;
}

// ---------------------------------------------------------------------------------------------
// the review note

async function writeReviewNote(root: string, subject: ReviewSubject, result: ReviewResult, at: Date): Promise<void> {
  const api = getWorkspaceApi(root);
  let doc = await api.readNote(REVIEW_NOTE).catch(() => null);
  if (!doc) {
    const made = await api.createNote(REVIEW_NOTE_TITLE);
    doc = await api.readNote(made.relPath);
  }
  if (isSecretMeta(doc.meta)) return;
  const note = {
    relPath: doc.relPath,
    meta: { ...doc.meta, updated: at.toISOString() },
    markdownBody: reviewNoteBody(doc.markdownBody, subject, result, at),
    blocks: null,
    header: doc.header ?? null,
  };
  if (queryClient) await saveNote(queryClient, root, note);
  else await api.saveNote(note);
}

// ---------------------------------------------------------------------------------------------
// the hosts

export const reviewHost: ReviewHost = {
  mainRoot,
  model: currentModel,
  keywords: (texts) => ontologyKeywords(texts),
  ontology: (root, terms, refs) => ontologyContextText(root, { terms, refs, kindHint: "review" }),
  folderDocs: (root, query, options) => folderDocuments(root, query, options),
  personal: (subject, terms) => relatedPersonalData(subject, terms, { desktop: isDesktop() }),
  web: (subject, query) => subjectWebContext(subject, query),
  comment(root, target, body) {
    const t: CommentTarget = { kind: "file", root, relPath: target.relPath, ...(target.sheetId ? { sheetId: target.sheetId, sheetTitle: target.sheetTitle ?? "" } : {}) };
    addComment(mainRoot() || root, { target: t, body, author: "ai-review" });
  },
  writeReviewNote,
  async ingest(root, extraction, source) {
    await graphClient.ingestOntology(root, extraction, source, false);
    await refreshReasoningQuietly(root);
    clearOntologySnapshot(root);
    void queryClient?.invalidateQueries({ queryKey: graphKeys.all });
  },
  entityId,
  now: () => new Date(),
};

export const reviewer: Reviewer = createReviewer(reviewHost);

async function optionsFor(root: string, trigger: ReviewTrigger, resultSurface: "note" | "comment") {
  await prepareCredentials(root).catch(() => undefined);
  const settings = callSettings(readAiSettings(root));
  return {
    workspaceName: workspaceName(root),
    aiSettings: settings.provider ? settings : null,
    config: reviewConfigOf(readSettingsSlice(root, reviewSettings)),
    desktop: isDesktop(),
    ontologySupported: isDesktop(),
    trigger,
    resultSurface,
  };
}

const isMindmapKind = (s: ReviewSubject) => s.kind === "mindmap" || s.kind === "mindmapNode";

/** A review whose options come from the subject's workspace settings. */
export async function reviewWithSettings(subject: ReviewSubject, trigger: ReviewTrigger, surface: "note" | "comment"): Promise<ReviewResult> {
  return reviewer.review(subject, await optionsFor(subject.root, trigger, surface));
}

const candidateHost: CandidateHost = {
  mainRoot,
  cliOnDesktop(root) {
    const s = callSettings(readAiSettings(root));
    return isDesktop() && isCliProvider(s.provider) && isUsableProfile(s);
  },
  accepted: (root, id) => void recordAccepted(root, id),
};

/** The action of an "open-review" inbox card: its plan in the run-plan dialog again; the text to show when it is gone. */
export function openReviewCard(root: string, suggestionId: string): string | null {
  const key = reopenReviewPlan(candidateHost, root, suggestionId);
  return key ? say(key) : null;
}

/** The manual review of one item: the plan dialog shows it while it runs; a closed dialog leaves a plan and its card. */
export async function startReview(subject: ReviewSubject): Promise<void> {
  if (!subject.title.trim()) return;
  if (reviewer.running()) {
    showNotice(say("review.busy"));
    return;
  }
  const dialog = reviewPlanDialog();
  const handle = dialog?.open(subject, (request) => runCandidate(candidateHost, subject, request).then((key) => (key ? say(key) : null))) ?? null;
  if (!handle) showNotice(say("review.started", { title: subject.title }));
  const result = await reviewWithSettings(subject, "manual", isMindmapKind(subject) ? "comment" : "note");
  if (handle && !handle.closed()) {
    handle.fill(planContent(result));
    return;
  }
  if (keepClosedResult(subject, result)) showNotice(`${say("review.done.toast.title")} — ${say("review.done.toast.sub")}`);
  else if (!handle) showNotice(say("review.nothing", { title: subject.title }));
}

// ---------------------------------------------------------------------------------------------
// subjects

/** A note as a subject; null for a secret note or one that cannot be read. */
export async function noteSubject(root: string, relPath: string): Promise<ReviewSubject | null> {
  try {
    const doc = await getWorkspaceApi(root).readNote(relPath);
    if (isSecretMeta(doc.meta)) return null;
    return { kind: "note", root, relPath, title: doc.meta.title || doc.name, text: doc.markdownBody };
  } catch {
    return null;
  }
}

// ---------------------------------------------------------------------------------------------
// the periodic review

export const PERIODIC_MS = 480_000;
export const SETTLED_MS = 120_000;
export const PERIODIC_EXCLUDED = new Set(["AI 리뷰.md", "AI Advisor.md", "Change Advisor.md"]);

let lastPeriodic = 0;

/** The most recently modified note, when it settled (120 s) and changed since its last periodic review; never the review's own notes. */
export function periodicCandidate<N extends { relPath: string; modifiedMs: number }>(notes: readonly N[], log: Readonly<Record<string, number>>, now: number): N | null {
  const newest = [...notes].filter((n) => !PERIODIC_EXCLUDED.has(n.relPath.split("/").pop() ?? n.relPath)).sort((a, b) => b.modifiedMs - a.modifiedMs)[0];
  if (!newest || now - newest.modifiedMs <= SETTLED_MS || newest.modifiedMs <= (log[newest.relPath] ?? 0)) return null;
  return newest;
}

/** One periodic pass: the newest note untouched for 120 s and changed since its last review. */
export async function periodicPass(root: string, now = Date.now()): Promise<boolean> {
  if (!isDesktop() || !readSettingsSlice(root, reviewSettings).reviewPeriodic) return false;
  if (now - lastPeriodic < PERIODIC_MS || reviewer.running()) return false;
  const notes = await getWorkspaceApi(root)
    .listNotes()
    .catch(() => []);
  const newest = periodicCandidate(notes, readReviewLog(root), now);
  if (!newest) return false;
  const subject = await noteSubject(root, newest.relPath);
  lastPeriodic = now;
  recordReviewLog(root, newest.relPath, now);
  if (!subject) return false;
  await reviewWithSettings(subject, "periodic", "note");
  return true;
}

// ---------------------------------------------------------------------------------------------
// the answers

export const answerHost: AnswerHost = {
  mainRoot,
  workspaceName,
  settings(root) {
    const s = callSettings(readAiSettings(root));
    return s.provider ? s : null;
  },
  autoAnswer: (root) => readSettingsSlice(root, advisorSettings).commentAutoAnswer,
  webAllowed: (root) => readSettingsSlice(root, advisorSettings).changeAdvisorWebSearch,
  desktop: isDesktop,
  model: currentModel,
  team: readTeam,
  comments: (root) => readComments(root) as AnswerComment[],
  async documentText(_root, target) {
    if (target.kind !== "file") return target.title ?? "";
    const api = getWorkspaceApi(target.root);
    if (/\.md$/i.test(target.relPath)) {
      const doc = await api.readNote(target.relPath);
      return isSecretMeta(doc.meta) ? "" : doc.markdownBody;
    }
    const data = await api.readFileData(target.relPath);
    return extractText(data.base64, data.name);
  },
  keywords: (texts) => ontologyKeywords(texts),
  folderDocs: (root, query, options) => folderDocuments(root, query, options),
  ontology: (root, terms, refs) => ontologyContextText(root, { terms, refs, kindHint: "comment-answer" }),
  web: (query) => webSearchContext(query, { maxResults: 3 }),
  reply(root, input) {
    const c = addComment(root, { target: input.target as CommentTarget, parentId: input.parentId, body: input.body, author: "ai-agent", agentName: input.agentName });
    return c ? { id: c.id } : null;
  },
  notify: (message) => void showNotice(message),
};

export const answerer: Answerer = createAnswerer(answerHost);

/** Offers each comment the user writes in the main workspace to the answers, when they are switched on. */
export function followComments(root: string, subscribe: (root: string, cb: (c: AnswerComment) => void) => () => void): () => void {
  return subscribe(root, (c) => {
    if (root !== mainRoot() || !answerHost.autoAnswer(root)) return;
    void prepareCredentials(root)
      .catch(() => undefined)
      .then(() => answerer.answer(c, true));
  });
}

export const sameRoot = (a: string, b: string) => normalizeRoot(a) === normalizeRoot(b);
