// The reference mirror after documents moved: the projection is built from fresh listings of
// every workspace root (the back end reading its link index of each) and sent at once, without
// the wait of the mirror effect.
import type { QueryClient } from "@tanstack/react-query";

import { isDesktop } from "@/lib/client";
import { graphClient, graphKeys } from "@/lib/graph";
import { normalizeRoot } from "@/lib/paths";
import { workspaceQueries, type RootMove } from "@/lib/workspace";

import { EMPTY_RECORDS, gatherReferenceInputs, type GatherSources } from "./gather";
import type { MirrorClient } from "./mirror";
import { collectRecordsPart, projectionRoots } from "./recordsPart";
import { createMirrorScheduler } from "./schedule";
import { referenceSignature, type RootQueryState } from "./signature";

/** What the reference mirror of this window last sent, per main root: shared with the update. */
export const referenceScheduler = createMirrorScheduler();

// The records the mounted reference mirror last saw, per main root, for the update to reuse.
const latest = new Map<string, Omit<GatherSources, "roots">>();

export function rememberReferenceSources(mainRoot: string, sources: Omit<GatherSources, "roots">): void {
  latest.set(normalizeRoot(mainRoot), sources);
}

async function freshRoot(queryClient: QueryClient, root: string): Promise<RootQueryState> {
  const { enabled: _n, ...notesQuery } = workspaceQueries.noteList(root);
  const { enabled: _f, ...filesQuery } = workspaceQueries.fileList(root);
  const [notes, files] = await Promise.all([
    queryClient.fetchQuery({ ...notesQuery, staleTime: 0 }),
    queryClient.fetchQuery({ ...filesQuery, staleTime: 0 }),
  ]);
  return { root, notes, files, ready: true, error: false };
}

/**
 * Builds the projection of `roots` (the main root and the added folders) and sends it for
 * `mainRoot`. Answers the document resources and the occurrences sent; {0, 0} off the desktop.
 * The moves only say that something moved: the listings are read again whatever they name.
 */
export async function referenceMirrorUpdate(
  queryClient: QueryClient,
  mainRoot: string,
  roots: readonly string[],
  _moves: readonly RootMove[],
  client: MirrorClient = graphClient,
): Promise<{ files: number; references: number }> {
  if (!isDesktop() || mainRoot === "") return { files: 0, references: 0 };
  const unique = [...new Set(roots.map(normalizeRoot).filter((r) => r !== ""))].sort();
  const states = await Promise.all(unique.map((r) => freshRoot(queryClient, r)));
  const sources = latest.get(normalizeRoot(mainRoot)) ?? { records: { ...EMPTY_RECORDS, mainRoot }, reminderListNames: [] };
  const input = await gatherReferenceInputs({ ...sources, roots: states });
  const part = collectRecordsPart(input);
  const signature = referenceSignature({ ...sources.records, enabled: true, roots: states, reminderListNames: sources.reminderListNames });
  await client.open(mainRoot);
  const sent = await client.ingestReferenceWorkspace(mainRoot, projectionRoots(input.roots), part, true, signature);
  referenceScheduler.markSent(mainRoot, signature);
  void queryClient.invalidateQueries({ queryKey: graphKeys.dangling(mainRoot) });
  return { files: sent.documents, references: sent.references };
}
