// A page harness for the workspace watch: a query client with the note and file listings of one
// root, kept fresh by the root watcher over the bridge's change socket, and the page's own note
// save. It counts how often the listings are fetched and how many change messages arrive.
import { QueryObserver } from "@tanstack/react-query";

import { createQueryClient } from "@/lib/client";
import { getWorkspaceApi, saveNote, subscribeRoot, watchRoots, workspaceKeys } from "@/lib/workspace";

export async function start(root: string) {
  const queryClient = createQueryClient();
  const api = getWorkspaceApi(root);
  const counts = { noteListings: 0, fileListings: 0, changes: 0 };

  const notes = new QueryObserver(queryClient, {
    queryKey: workspaceKeys.noteList(root),
    queryFn: () => (counts.noteListings++, api.listNotes()),
    staleTime: 0,
  });
  const files = new QueryObserver(queryClient, {
    queryKey: workspaceKeys.fileList(root),
    queryFn: () => (counts.fileListings++, api.listFiles()),
    staleTime: 0,
  });
  const stops = [notes.subscribe(() => {}), files.subscribe(() => {})];

  const watch = watchRoots(queryClient, [root]);
  const unsubscribe = await subscribeRoot(root, () => counts.changes++);
  await watch.ready;
  await Promise.all([notes.refetch(), files.refetch()]);

  return {
    counts: () => ({ ...counts }),
    noteNames: () => (notes.getCurrentResult().data ?? []).map((n) => n.relPath),
    fileNames: () => (files.getCurrentResult().data ?? []).map((f) => f.relPath),
    /** Reads a note and saves it with `body` through the cache's own save. */
    async save(relPath: string, body: string) {
      const doc = await api.readNote(relPath);
      await saveNote(queryClient, root, { relPath, meta: doc.meta, markdownBody: body, blocks: doc.blocks });
    },
    stop() {
      watch();
      unsubscribe();
      for (const s of stops) s();
    },
  };
}
