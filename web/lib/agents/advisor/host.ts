// What the change advisor needs from subsystems it cannot reach itself: the workspace's AI call
// settings and advisor switches (kept by the settings), the mind map's sheets and marker readers,
// and the comments (the advice is written there). The AI services provide it; until they do, a run
// ends before it starts.
import type { ModelCallSettings } from "@/lib/ai";

import type { AdvisorKind, ResourceRef } from "./facts";
import type { SheetLike, TopicReaders } from "./sheetFacts";

export interface AdvisorSwitches {
  enabled: boolean;
  webSearch: boolean;
}

export type AdviceTarget =
  | { kind: "file"; root: string; relPath: string; sheetId?: string; sheetTitle?: string }
  | { kind: "reminder" | "contact"; id: string; title?: string };

/** A reference as the advice stores it (the comments' advice reference). */
export type AdviceRefRecord = ResourceRef;

/** An advice comment as the advisor reads it back. */
export interface AdvisorCommentView {
  id: string;
  parentId?: string;
  author: string;
  body: string;
  updatedAt: number;
  resolved?: boolean;
  advice?: {
    judge: string;
    issueKey: string;
    status: "open" | "checking" | "resolved";
    conclusion: string;
    resolvedCandidateAt?: string;
    seenCount?: number;
  };
}

/** One finding to write as advice (the comments' advisor finding). */
export interface AdviceWrite {
  text: string;
  advice: {
    judge: AdvisorKind;
    issueKey: string;
    status: "open";
    conclusion: string;
    evidence: Array<{ ref: AdviceRefRecord; fact: string }>;
    impact?: string;
    nextAction: string;
    related: AdviceRefRecord[];
    severity: number;
  };
  subject?: { nodeId?: string };
  /** The model's diagram, unchecked (the comments read it with their own reader). */
  diagram?: unknown;
}

export interface AdvisorHost {
  /** The call settings of the workspace's selected AI profile (credentials loaded); null without one. */
  callSettings(root: string): Promise<ModelCallSettings | null>;
  switches(root: string): AdvisorSwitches;
  /** The sheets of a mind-map file; rejects when it cannot be read. */
  readMindmap(root: string, relPath: string): Promise<SheetLike[]>;
  topicReaders: TopicReaders;
  /** The comments of the main root. */
  comments(mainRoot: string): AdvisorCommentView[];
  /** Writes or refreshes the advice of the finding's issue; false when nothing was written. */
  upsertAdvice(mainRoot: string, finding: AdviceWrite, target: AdviceTarget, now: number): boolean;
  /** Marks the unresolved advice of these issues, not marked yet, as likely resolved; answers how many. */
  markResolvedCandidates(mainRoot: string, issueKeys: readonly string[], now: number): number;
}

let host: AdvisorHost | null = null;

/** Installs the host; answers the function that takes it back. */
export function provideAdvisorHost(next: AdvisorHost): () => void {
  host = next;
  return () => {
    if (host === next) host = null;
  };
}

export const advisorHost = (): AdvisorHost | null => host;
