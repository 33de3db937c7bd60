// Link maintenance after notes or files moved: every note of the root is read in one scan (the
// back end narrowing it to the notes that may name a moved path, where it can), the notes whose
// text names a moved path are read in full and rewritten (while the scan still streams, where it
// does), and once the scan has completed, and those that changed are
// saved with their meta as it stood. Open editors save first and load the rewritten text after.
import type { QueryClient } from "@tanstack/react-query";

import { getWorkspaceApi, type ScanEntry } from "../api";
import type { NoteDocument, NoteToSave } from "../note";
import { invalidateListings } from "../data/operations";
import { isSealedMeta } from "../data/seal";
import { beginOwnWrites, markSelfWrite } from "../data/selfWrite";
import { workspaceKeys } from "../data/keys";
import { workspaceQueries } from "../data/queries";
import { tellMoveFollowers } from "./followers";
import { flushOpenNoteEditors, noteRewritten } from "./openEditors";
import { pathKey } from "./paths";
import type { Move } from "../data/operations";
import { moveMap, type MoveMap, rewriteNoteLinks } from "./rewrite";

/** How many notes (or batches of notes) are read and saved at once; notes heard while the scan streams are read a least batch at a time. */
export const LINK_RUN_PARALLEL = 6;
/** How many notes go in one request at most where the back end reads and saves many at once (fewer, so that every batch runs at once, down to the least). */
export const LINK_RUN_BATCH = 256;
const LINK_RUN_LEAST_BATCH = 16;

// Text compared for the look-up below: NFC, lower case, the two lower-case sigmas as one (plain
// ASCII, most notes, is its own NFC form).
const fold = (text: string) => {
  // eslint-disable-next-line no-control-regex
  if (!/[^\u0000-\u007f]/.test(text)) return text.toLowerCase();
  return text.normalize("NFC").toLowerCase().replace(/ς/g, "σ");
};

function decodeRuns(text: string): string {
  return text.replace(/(?:%[0-9A-Fa-f]{2})+/g, (run) => {
    try {
      return decodeURIComponent(run);
    } catch {
      return run;
    }
  });
}

/** The names the test below looks for: the last segment of each old path without a final ".md", folded. */
export function movedNames(moves: MoveMap): string[] {
  return [...new Set([...moves.keys()].map((key) => fold(key.slice(key.lastIndexOf("/") + 1).replace(/\.md$/, ""))))];
}

/**
 * A test that is true for every note text in which some link can lead to a moved path: any such
 * link holds the last segment of the old path (without a final ".md"), as written, in another
 * Unicode form or case, or percent-encoded. It may be true for texts with no such link.
 */
export function mayNameMoved(moves: MoveMap): (text: string) => boolean {
  const names = movedNames(moves);
  if (names.some((n) => n === "")) return () => true;
  return (text) => {
    const folded = fold(text);
    if (names.some((n) => folded.includes(n))) return true;
    if (!text.includes("%")) return false;
    const decoded = fold(decodeRuns(text));
    return names.some((n) => decoded.includes(n));
  };
}

async function inTurn<T>(items: readonly T[], parallel: number, work: (item: T) => Promise<void>): Promise<void> {
  let next = 0;
  const worker = async () => {
    while (next < items.length) await work(items[next++]);
  };
  await Promise.all(Array.from({ length: Math.min(parallel, items.length) }, worker));
}

/** Runs the works given to it at most `parallel` at a time, the others waiting their turn in order. */
function limiter(parallel: number): (work: () => Promise<void>) => Promise<void> {
  let active = 0;
  const waiting: Array<() => void> = [];
  return async (work) => {
    if (active < parallel) active++;
    else await new Promise<void>((go) => waiting.push(go));
    try {
      await work();
    } finally {
      // the slot goes straight to the next in line
      const next = waiting.shift();
      if (next) next();
      else active--;
    }
  };
}

/** The cached document of a rewritten note replaced; an editor open on it loads it again unless it keeps its typing. */
function updateCachedNote(queryClient: QueryClient, root: string, doc: NoteDocument): void {
  const key = workspaceKeys.note(root, doc.relPath);
  const state = queryClient.getQueryState(key);
  const take = noteRewritten(root, doc.relPath);
  if (!state) return;
  const updatedAt = take ? Date.now() : state.dataUpdatedAt;
  queryClient.setQueryData(key, doc, { updatedAt });
}

interface Rewritten {
  doc: NoteDocument;
  save: NoteToSave & { relPath: string };
}

/** The note with its links rewritten, as it is saved; null when it stays as it is (sealed notes stay). */
function rewrittenNote(doc: NoteDocument, map: MoveMap): Rewritten | null {
  if (isSealedMeta(doc.meta)) return null;
  const next = rewriteNoteLinks(doc.relPath, doc, map);
  if (!next) return null;
  const save = { relPath: doc.relPath, meta: doc.meta, markdownBody: next.markdownBody, blocks: next.blocks ?? [], header: doc.header ?? null };
  return { doc: { ...doc, markdownBody: next.markdownBody, blocks: next.blocks }, save };
}

/** The paths of the listed notes and files of `root` (from the cache when it holds them); none when they cannot be listed. */
export async function listedPaths(queryClient: QueryClient, root: string): Promise<string[]> {
  const list = async <T extends { relPath: string }>(q: { queryKey: readonly unknown[]; queryFn: () => Promise<T[]> }) => {
    try {
      return (await queryClient.ensureQueryData({ queryKey: q.queryKey, queryFn: q.queryFn })).map((e) => e.relPath);
    } catch {
      return [];
    }
  };
  const [notes, files] = await Promise.all([list(workspaceQueries.noteList(root)), list(workspaceQueries.fileList(root))]);
  return [...notes, ...files];
}

/**
 * Rewrites the links of every note of `root` that lead to a moved path. A failed scan changes
 * nothing; a note that cannot be read or saved is skipped. Answers the number of notes saved;
 * when there are any, the note lists, the link index and the folder lists are refreshed. The
 * watcher's refreshes for the echoes of its saves wait for its end; the followers of moves (mind
 * maps) are told last.
 */
export async function rewriteLinksAfterMoves(queryClient: QueryClient, root: string, moves: readonly Move[]): Promise<number> {
  const endRun = beginOwnWrites();
  try {
    return await rewriteLinks(queryClient, root, moves);
  } finally {
    endRun();
  }
}

async function rewriteLinks(queryClient: QueryClient, root: string, moves: readonly Move[]): Promise<number> {
  const map = moveMap(moves);
  if (map.size === 0) return 0;
  // an editor still on a moved note's old path has saved before the move; written now, it would
  // bring the note back there
  await flushOpenNoteEditors(root, (relPath) => map.has(pathKey(relPath)));
  const api = getWorkspaceApi(root);
  const mayChange = mayNameMoved(map);
  const wanted = (e: ScanEntry) => e.downloaded !== false && mayChange(e.text);
  // many notes to a request where the back end reads and saves them so, else one at a time
  const asError = (e: unknown) => (e instanceof Error ? e : new Error(String(e)));
  const readNotes = api.readNotes?.bind(api) ?? ((paths: readonly string[]) => Promise.all(paths.map((p) => api.readNote(p).catch(asError))));
  const saveNotes =
    api.saveNotes?.bind(api) ??
    ((notes: ReadonlyArray<NoteToSave & { relPath: string }>) => Promise.all(notes.map((n) => api.saveNote(n).then(() => null, asError))));
  const batched = Boolean(api.readNotes && api.saveNotes);

  // The candidates are read and rewritten as they come; nothing is saved before the scan has
  // completed.
  const rewritten: Rewritten[][] = [];
  const limit = limiter(LINK_RUN_PARALLEL);
  const reads: Promise<void>[] = [];
  const read = (batch: readonly ScanEntry[]) =>
    reads.push(
      limit(async () => {
        let docs;
        try {
          docs = await readNotes(batch.map((e) => e.relPath));
        } catch {
          return;
        }
        const changed = [];
        for (const doc of docs) {
          const note = doc instanceof Error ? null : rewrittenNote(doc, map);
          if (note) changed.push(note);
        }
        if (changed.length > 0) rewritten.push(changed);
      }),
    );
  // entries heard while the scan is still streaming are read a least batch at a time
  let heard = 0;
  const early: ScanEntry[] = [];
  const arrived = batched
    ? (got: readonly ScanEntry[]) => {
        heard += got.length;
        for (const e of got) if (wanted(e)) early.push(e);
        while (early.length >= LINK_RUN_LEAST_BATCH) read(early.splice(0, LINK_RUN_LEAST_BATCH));
      }
    : undefined;
  let entries;
  try {
    // where the back end applies the same test, it answers only the notes that pass it
    entries = api.scanNaming ? await api.scanNaming(movedNames(map), arrived) : await api.scan();
  } catch {
    await Promise.allSettled(reads);
    return 0;
  }
  const rest = [...early, ...entries.slice(heard).filter(wanted)];
  const size = batched ? Math.min(LINK_RUN_BATCH, Math.max(LINK_RUN_LEAST_BATCH, Math.ceil(rest.length / LINK_RUN_PARALLEL))) : 1;
  for (let i = 0; i < rest.length; i += size) read(rest.slice(i, i + size));
  await Promise.all(reads);

  // saved in as few requests as run at once, however they were read
  const all = rewritten.flat();
  const per = batched ? Math.min(LINK_RUN_BATCH, Math.max(LINK_RUN_LEAST_BATCH, Math.ceil(all.length / LINK_RUN_PARALLEL))) : 1;
  const saves = [];
  for (let i = 0; i < all.length; i += per) saves.push(all.slice(i, i + per));
  let saved = 0;
  await inTurn(saves, LINK_RUN_PARALLEL, async (changed) => {
    let failed;
    try {
      markSelfWrite();
      failed = await saveNotes(changed.map((n) => n.save));
      markSelfWrite();
    } catch {
      return;
    }
    changed.forEach(({ doc }, i) => {
      if (failed[i]) return;
      saved++;
      updateCachedNote(queryClient, root, doc);
    });
  });
  if (saved > 0) await invalidateListings(queryClient, root);
  await tellMoveFollowers(
    queryClient,
    moves.filter((m) => map.has(pathKey(m.from))).map((m) => ({ fromRoot: root, from: m.from, toRoot: root, to: m.to })),
  );
  return saved;
}
