// The comments as React hooks: all of a workspace, and those of one target with its operations.
import { useEffect, useMemo } from "react";

import { subscribeStoreChange } from "@/lib/client";
import { bumpStored, useStored } from "@/lib/workspace";

import { type Comment, type CommentTarget, type CommentThread, targetKey, threadsOf } from "./model";
import {
  addComment,
  COMMENTS_APPLIED,
  COMMENTS_CHANGED,
  commentsKey,
  editComment,
  readComments,
  removeComment,
  removeCommentsOfTarget,
  setCommentResolved,
} from "./store";

const EMPTY: Comment[] = [];

/** Every comment of the workspace `root`, re-read when it changes here or arrives from disk. */
export function useAllComments(root: string): Comment[] {
  const key = commentsKey(root);
  const list = useStored(key, () => (root ? readComments(root) : EMPTY));
  useEffect(() => {
    const bump = () => bumpStored(key);
    const offs = [subscribeStoreChange(COMMENTS_CHANGED, root, bump), subscribeStoreChange(COMMENTS_APPLIED, root, bump)];
    return () => offs.forEach((off) => off());
  }, [root, key]);
  return list;
}

export interface CommentsApi {
  comments: Comment[];
  threads: CommentThread[];
  add(body: string): string | null;
  reply(parentId: string, body: string): string | null;
  edit(id: string, body: string): void;
  remove(id: string): void;
  removeAll(): void;
  setResolved(id: string, resolved: boolean): void;
}

/** The comments on `target` (by its key) with the user's operations on them. */
export function useComments(root: string, target: CommentTarget | null): CommentsApi {
  const all = useAllComments(root);
  const key = target ? targetKey(target) : "";
  const comments = useMemo(() => (key ? all.filter((c) => targetKey(c.target) === key) : EMPTY), [all, key]);
  const threads = useMemo(() => threadsOf(comments), [comments]);
  return {
    comments,
    threads,
    add: (body) => (target ? (addComment(root, { target, body })?.id ?? null) : null),
    reply: (parentId, body) => (target ? (addComment(root, { target, body, parentId })?.id ?? null) : null),
    edit: (id, body) => editComment(root, id, body),
    remove: (id) => removeComment(root, id),
    removeAll: () => void (target ? removeCommentsOfTarget(root, target) : undefined),
    setResolved: (id, resolved) => setCommentResolved(root, id, resolved),
  };
}
