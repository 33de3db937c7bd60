// The comments of a workspace: one list per main root, newest first, in local storage and
// mirrored to `.orvane/comments.json`. Every change is stored and announced; a created comment
// is announced once more for the notifications and the agents.
import { normalizeRoot } from "@/lib/paths";
import { appliedEvent, changedEvent, dispatchStoreChange, jsonStorage, STORE_EVENTS, writeTolerant } from "@/lib/client";

import {
  coerceAdvice,
  coerceComments,
  commentState,
  type Advice,
  type AdviceRef,
  type AgentDiagram,
  type Comment,
  type CommentAuthor,
  type CommentTarget,
  type FileTarget,
  sameFile,
  targetKey,
} from "./model";

export const COMMENTS_CHANGED = changedEvent("comments");
export const COMMENTS_APPLIED = appliedEvent("comments");
export const COMMENT_CREATED = STORE_EVENTS.commentCreated;
export const commentsKey = (root: string) => `orvane:workspace-comments:${root}`;
/** The comments in the workspace's generic synchronisation of `.orvane` files, mirrored as they are. */
export const COMMENTS_SYNCED_FILE = { name: "comments.json", keyPrefix: "orvane:workspace-comments:", store: "comments" } as const;

export function readComments(root: string): Comment[] {
  if (!root) return [];
  return coerceComments(jsonStorage.get<unknown>(commentsKey(root)));
}

/** Stores the list and announces it; false when storage refused it (nothing announced). */
function store(root: string, list: readonly Comment[]): boolean {
  if (!writeTolerant(commentsKey(root), JSON.stringify(list))) return false;
  dispatchStoreChange(COMMENTS_CHANGED, root);
  return true;
}

function newId(): string {
  return typeof crypto !== "undefined" && typeof crypto.randomUUID === "function"
    ? crypto.randomUUID()
    : `c-${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 10)}`;
}

export interface NewComment {
  target: CommentTarget;
  body: string;
  author?: CommentAuthor;
  diagram?: AgentDiagram;
  agentName?: string;
  parentId?: string;
}

/**
 * Adds a comment first in the list; nothing for a blank body or no root. A user's reply to an
 * advisor comment that is still "open" moves that advice to "checking".
 */
export function addComment(root: string, input: NewComment, now = Date.now()): Comment | null {
  const body = input.body.trim();
  if (!root || body === "") return null;
  const author = input.author ?? "user";
  const comment: Comment = { id: newId(), target: input.target, author, body, createdAt: new Date(now).toISOString(), updatedAt: now };
  if (input.diagram) comment.diagram = input.diagram;
  const agentName = input.agentName?.trim();
  if (agentName) comment.agentName = agentName;
  if (input.parentId) comment.parentId = input.parentId;
  const list = readComments(root).map((c) =>
    author === "user" && c.id === input.parentId && c.advice?.status === "open" ? { ...c, advice: { ...c.advice, status: "checking" as const }, updatedAt: now } : c,
  );
  if (!store(root, [comment, ...list])) return null;
  window.dispatchEvent(new CustomEvent(COMMENT_CREATED, { detail: { root, comment } }));
  return comment;
}

/** Changes the comments `pick` answers for; nothing is stored when none changed. */
function update(root: string, change: (c: Comment) => Comment | null | undefined): void {
  let touched = false;
  const next: Comment[] = [];
  for (const c of readComments(root)) {
    const out = change(c);
    if (out === undefined) next.push(c);
    else {
      touched = true;
      if (out) next.push(out);
    }
  }
  if (touched) store(root, next);
}

export function editComment(root: string, id: string, body: string, now = Date.now()): void {
  const text = body.trim();
  if (text === "") return;
  update(root, (c) => (c.id === id ? { ...c, body: text, updatedAt: now } : undefined));
}

/** Removes the comment and its direct replies. */
export function removeComment(root: string, id: string): void {
  if (!readComments(root).some((c) => c.id === id)) return;
  update(root, (c) => (c.id === id || c.parentId === id ? null : undefined));
}

export function setCommentResolved(root: string, id: string, resolved: boolean, now = Date.now()): void {
  update(root, (c) => {
    if (c.id !== id) return undefined;
    const { resolved: _old, ...rest } = c;
    return resolved ? { ...rest, resolved: true, updatedAt: now } : { ...rest, updatedAt: now };
  });
}

/** Removes every comment on exactly this target (the same target key). */
export function removeCommentsOfTarget(root: string, target: CommentTarget): string[] {
  const key = targetKey(target);
  return removeWhere(root, (c) => targetKey(c.target) === key);
}

// ---- moves and removals (the frame's fan-out) ----

function removeWhere(root: string, hit: (c: Comment) => boolean): string[] {
  const ids: string[] = [];
  update(root, (c) => (hit(c) ? (ids.push(c.id), null) : undefined));
  return ids;
}

/** Re-targets every comment on `from` (all sheets) to `to`, keeping sheet fields; the touched ids. */
export function moveCommentsOfFile(
  root: string,
  from: { root: string; relPath: string },
  to: { root: string; relPath: string },
  name?: string,
  now = Date.now(),
): string[] {
  const ids: string[] = [];
  update(root, (c) => {
    if (!sameFile(c.target, from)) return undefined;
    ids.push(c.id);
    const t = c.target as FileTarget;
    return { ...c, target: { ...t, root: to.root, relPath: to.relPath, ...(name ? { name } : {}) }, updatedAt: now };
  });
  return ids;
}

export function removeAllComments(root: string): string[] {
  return removeWhere(root, () => true);
}

export function removeCommentsOfFile(root: string, file: { root: string; relPath: string }): string[] {
  return removeWhere(root, (c) => sameFile(c.target, file));
}

const inRoot = (t: CommentTarget, root: string): t is FileTarget => t.kind === "file" && normalizeRoot(t.root) === normalizeRoot(root);

function below(relPath: string, folder: string): boolean {
  const f = folder.replace(/\/+$/, "");
  return f === "" || relPath.startsWith(`${f}/`);
}

export function removeCommentsUnder(root: string, folderRoot: string, folder: string): string[] {
  return removeWhere(root, (c) => inRoot(c.target, folderRoot) && below(c.target.relPath, folder));
}

/** Moves the comments of every file below `from` to the same place below `to`. */
export function moveCommentsUnder(root: string, folderRoot: string, from: string, to: string, now = Date.now()): string[] {
  const ids: string[] = [];
  const f = from.replace(/\/+$/, "");
  const dest = to.replace(/\/+$/, "");
  update(root, (c) => {
    const t = c.target;
    if (!inRoot(t, folderRoot) || !below(t.relPath, f)) return undefined;
    ids.push(c.id);
    return { ...c, target: { ...t, relPath: `${dest}${t.relPath.slice(f.length)}` }, updatedAt: now };
  });
  return ids;
}

// ---- the advisor's findings (subsystem 4) ----

export interface AdvisorFinding {
  /** The finding rendered as text by the advisor. */
  text: string;
  advice: Partial<Advice> & { conclusion: string; nextAction: string };
  /** The node the finding is about, when it is one of a mind map. */
  subject?: { nodeId?: string };
  diagram?: AgentDiagram;
}

function nodeIdsOf(finding: AdvisorFinding): string[] {
  const ids = new Set<string>();
  const add = (id?: string) => void (id ? ids.add(id) : undefined);
  add(finding.subject?.nodeId);
  for (const r of (finding.advice.related ?? []) as AdviceRef[]) add(r.nodeId);
  for (const e of finding.advice.evidence ?? []) add(e.ref?.nodeId);
  return [...ids];
}

/**
 * Puts an advisor finding on the target: an unresolved advisor comment of the same issue is
 * refreshed (its status kept at "checking" when the user was checking it, seen once more); else a
 * new advisor comment is added.
 */
export function upsertAdvisorComment(root: string, finding: AdvisorFinding, target: CommentTarget, now = Date.now()): Comment | null {
  const body = finding.text.trim();
  if (!root || body === "") return null;
  const fresh = coerceAdvice({ ...finding.advice, nodeIds: nodeIdsOf(finding) });
  if (!fresh) return null;
  const list = readComments(root);
  const at = list.findIndex((c) => c.author === "ai-advisor" && c.advice?.issueKey === fresh.issueKey && commentState(c) !== "resolved");
  const lastSeenAt = new Date(now).toISOString();
  if (at >= 0) {
    const old = list[at];
    const advice: Advice = {
      ...fresh,
      status: old.advice?.status === "checking" ? "checking" : fresh.status,
      seenCount: (old.advice?.seenCount ?? 1) + 1,
      lastSeenAt,
    };
    const next: Comment = { ...old, body, advice, updatedAt: now, ...(finding.diagram ? { diagram: finding.diagram } : {}) };
    store(
      root,
      list.map((c, i) => (i === at ? next : c)),
    );
    return next;
  }
  const added = addComment(root, { target, body, author: "ai-advisor", diagram: finding.diagram }, now);
  if (!added) return null;
  const withAdvice: Comment = { ...added, advice: { ...fresh, seenCount: 1, lastSeenAt } };
  store(
    root,
    readComments(root).map((c) => (c.id === added.id ? withAdvice : c)),
  );
  return withAdvice;
}

/**
 * Marks the unresolved advisor comments of these issues as likely resolved (now), those not marked
 * yet; the user still resolves them. Answers how many were marked.
 */
export function markAdviceResolvedCandidates(root: string, issueKeys: readonly string[], now = Date.now()): number {
  const keys = new Set(issueKeys);
  let marked = 0;
  const at = new Date(now).toISOString();
  update(root, (c) => {
    if (c.author !== "ai-advisor" || !c.advice || c.advice.resolvedCandidateAt || !keys.has(c.advice.issueKey) || commentState(c) === "resolved") return undefined;
    marked++;
    return { ...c, advice: { ...c.advice, resolvedCandidateAt: at }, updatedAt: now };
  });
  return marked;
}

/** Calls `callback` with each comment created in `root`. */
export function subscribeCreatedComments(root: string, callback: (comment: Comment) => void): () => void {
  const on = (e: Event) => {
    const d = (e as CustomEvent<{ root: string; comment: Comment }>).detail;
    if (d && d.root === root) callback(d.comment);
  };
  window.addEventListener(COMMENT_CREATED, on);
  return () => window.removeEventListener(COMMENT_CREATED, on);
}
