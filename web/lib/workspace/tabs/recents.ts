// Recent documents: a note shown in the editor joins the workspace's recents once it has been in
// view for 10 s of visible window time, again whenever it is saved, and (from the note pane) at
// the first unsaved change after a save.
import { hashKey, type QueryClient, useQueryClient } from "@tanstack/react-query";
import { useEffect, useRef } from "react";

import { workspaceKeys } from "../data";
import { recordRecent } from "../sidebar/stores";
import type { DocRef } from "./docRef";
import { hasDraft } from "./drafts";

export const RECENT_AFTER_MS = 10_000;

/**
 * Calls `fire` once the page has been visible for `ms` in all: the clock stops while the document
 * is hidden and goes on where it stopped when it shows again. Answers the function that cancels.
 */
export function whenVisibleFor(ms: number, fire: () => void, doc: Document = document): () => void {
  let left = ms;
  let started = 0;
  let timer: ReturnType<typeof setTimeout> | null = null;
  const run = () => {
    if (timer != null || doc.visibilityState === "hidden") return;
    started = Date.now();
    timer = setTimeout(() => {
      timer = null;
      stop();
      fire();
    }, left);
  };
  const pause = () => {
    if (timer == null) return;
    clearTimeout(timer);
    timer = null;
    left = Math.max(0, left - (Date.now() - started));
  };
  const onVisibility = () => (doc.visibilityState === "hidden" ? pause() : run());
  const stop = () => {
    pause();
    doc.removeEventListener("visibilitychange", onVisibility);
  };
  doc.addEventListener("visibilitychange", onVisibility);
  run();
  return stop;
}

/**
 * Calls `saved` after every save of the note `relPath` of `root`. A save puts the saved note into
 * the cache by hand (`setQueryData`); a load or reload comes from a fetch, so it does not count.
 */
export function onNoteSaved(queryClient: QueryClient, root: string, relPath: string, saved: () => void): () => void {
  const hash = hashKey(workspaceKeys.note(root, relPath));
  return queryClient.getQueryCache().subscribe((event) => {
    if (event.type !== "updated" || event.query.queryHash !== hash) return;
    const action = event.action as { type: string; manual?: boolean };
    if (action.type === "success" && action.manual) saved();
  });
}

/**
 * While the calling view shows `ref` in the editor, records it in the recents of `mainRoot`
 * (named `name`) after 10 s in view and after each of its saves. A draft is not recorded until
 * its first save has put it on disk.
 */
export function useRecentWhileShown(mainRoot: string, ref: DocRef, name?: string): void {
  const queryClient = useQueryClient();
  const latestName = useRef(name);
  latestName.current = name;
  const { root, relPath } = ref;
  useEffect(() => {
    if (!mainRoot || !relPath) return;
    const record = () => recordRecent(mainRoot, { root, relPath }, latestName.current || undefined);
    // a save is on disk by the time the cache hears of it, so a draft's first save records it too
    const cancel = whenVisibleFor(RECENT_AFTER_MS, () => {
      if (!hasDraft({ root, relPath })) record();
    });
    const unsubscribe = onNoteSaved(queryClient, root, relPath, record);
    return () => {
      cancel();
      unsubscribe();
    };
  }, [queryClient, mainRoot, root, relPath]);
}
