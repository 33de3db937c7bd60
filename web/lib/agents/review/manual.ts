// The manual review's road: the run-plan dialog shows the subject while the review runs and is
// filled with its candidates, questions and summary; a dialog closed before the result stores a
// review plan with its inbox card instead; a candidate run from the dialog becomes a proposed task
// that is started at once. The dialog itself is the focus agenda's plan dialog, provided here.
import { useSyncExternalStore } from "react";

import { readInbox, suppressedToday, writeInbox } from "../inbox/store";
import { taskRunner } from "../runner";
import { adoptAgain } from "../tasks/adoption";
import { type ReviewPlan, type ReviewResult, type ReviewSubject, reviewPlan, storeReviewPlan } from "./model";
import {
  candidateProposal,
  type ReviewPlanCandidate,
  type ReviewPlanQuestion,
  planCandidates,
  planQuestions,
  reviewPlanCard,
  reviewPlanId,
  reviewSummary,
} from "./surfaces";

export interface PlanContent {
  candidates: ReviewPlanCandidate[];
  questions: ReviewPlanQuestion[];
  summary: string;
}

/** What the dialog asks of the review when the user runs a candidate. */
export interface PlanRunRequest {
  candidate: ReviewPlanCandidate;
  answers: ReadonlyArray<{ question: string; answer: string }>;
  extra: string;
}

/** One open dialog: filled once the result arrives; `closed` tells whether the user closed it. */
export interface PlanDialogHandle {
  fill(content: PlanContent): void;
  closed(): boolean;
}

export interface PlanDialog {
  /** Opens the dialog showing the subject; `run` starts a candidate (answers an error text or null). */
  open(subject: ReviewSubject, run: (request: PlanRunRequest) => Promise<string | null>): PlanDialogHandle;
}

let dialog: PlanDialog | null = null;
const watchers = new Set<() => void>();

/** The focus agenda's plan dialog offers itself here; answers the function that takes it back. */
export function provideReviewPlanDialog(next: PlanDialog): () => void {
  dialog = next;
  watchers.forEach((w) => w());
  return () => {
    if (dialog === next) {
      dialog = null;
      watchers.forEach((w) => w());
    }
  };
}

export const reviewPlanDialog = (): PlanDialog | null => dialog;

export function planContent(r: Pick<ReviewResult, "nextActions" | "questions" | "assessment" | "insights">): PlanContent {
  return { candidates: planCandidates(r.nextActions), questions: planQuestions(r), summary: reviewSummary(r as ReviewResult) };
}

/**
 * The result of a review whose dialog was closed: stored as a plan with its inbox card (in place
 * of an earlier card with that id) when it has next actions or a summary. Answers the plan id, or
 * null when nothing was kept.
 */
export function keepClosedResult(subject: ReviewSubject, r: ReviewResult, now: Date = new Date()): string | null {
  const summary = reviewSummary(r);
  if (r.nextActions.length === 0 && !summary) return null;
  const id = reviewPlanId(subject, now);
  const plan: ReviewPlan = { subject, nextActions: r.nextActions, questions: r.questions, summary, createdAt: now.getTime() };
  storeReviewPlan(subject.root, id, plan);
  if (suppressedToday(subject.root, now).has(id)) return id;
  const state = readInbox(subject.root);
  const card = reviewPlanCard(id, subject, r.nextActions.length, summary, now);
  writeInbox(subject.root, { ...state, suggestions: [card, ...state.suggestions.filter((s) => s.id !== id)] });
  return id;
}

export interface CandidateHost {
  cliOnDesktop(root: string): boolean;
  mainRoot(): string;
  accepted?(root: string, suggestionId: string): void;
}

/** The refusal key of running a candidate, or null when it may run. */
export function candidateRefusal(host: CandidateHost, subject: ReviewSubject): string | null {
  if (!host.cliOnDesktop(subject.root)) return "workspace.taskRun.cliOnly";
  if (subject.root !== host.mainRoot()) return "focus.plan.otherWorkspace";
  return null;
}

/** Makes the candidate a proposed task (an earlier one with the same key and title not running removed first) and starts it. */
export async function runCandidate(
  host: CandidateHost,
  subject: ReviewSubject,
  request: PlanRunRequest,
  fromSuggestion?: string,
): Promise<string | null> {
  const refusal = candidateRefusal(host, subject);
  if (refusal) return refusal;
  const p = candidateProposal(subject, request.candidate, request.answers, request.extra);
  const runner = taskRunner();
  // adopted as the focus plan's are: under its goal, an earlier proposed one of the same key and title replaced
  const task = adoptAgain(subject.root, p, runner?.running() ?? new Set<string>());
  if (!task) return "workspace.taskRun.cliOnly";
  if (fromSuggestion) host.accepted?.(subject.root, fromSuggestion);
  if (runner) void runner.run(subject.root, task);
  return null;
}

/** The stored plan behind an "open-review" card, or null when it is gone ("review.expired"). */
export const openStoredPlan = (root: string, id: string): ReviewPlan | null => reviewPlan(root, id);

/**
 * Opens an "open-review" card's plan again in the run-plan dialog, filled at once; a candidate run
 * from it accepts the card. Answers the text key to show when it cannot ("review.expired"), else null.
 */
export function reopenReviewPlan(host: CandidateHost, root: string, suggestionId: string): string | null {
  const plan = openStoredPlan(root, suggestionId);
  if (!plan) return "review.expired";
  const d = reviewPlanDialog();
  if (!d) return null;
  const handle = d.open(plan.subject, (request) => runCandidate(host, plan.subject, request, suggestionId));
  handle.fill({ candidates: planCandidates(plan.nextActions), questions: planQuestions(plan), summary: plan.summary });
  return null;
}

// ---------------------------------------------------------------------------------------------
// the starter the surfaces call (task cards, the note's page menu, reminders)

export interface ReviewStarter {
  start(subject: ReviewSubject): void;
}

let starter: ReviewStarter | null = null;

export function provideReviewStarter(next: ReviewStarter): () => void {
  starter = next;
  watchers.forEach((w) => w());
  return () => {
    if (starter === next) {
      starter = null;
      watchers.forEach((w) => w());
    }
  };
}

export const reviewStarter = (): ReviewStarter | null => starter;

const subscribe = (w: () => void) => {
  watchers.add(w);
  return () => void watchers.delete(w);
};

export function useReviewStarter(): ReviewStarter | null {
  return useSyncExternalStore(subscribe, reviewStarter, reviewStarter);
}
