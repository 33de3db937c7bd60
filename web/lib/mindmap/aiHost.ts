// The host's side of the mind-map editor's AI aids. The model calls belong to the AI services,
// which provide them as the AI face's task `mindmapAiTask` (`registerMindmapAi`); while none is
// provided the editor shows no AI item. With one, the host builds "find related items" over the workspace's recent notes and
// files and the knowledge graph's context for the topic's words, and passes the reviews on.
import { type QueryClient, useQueryClient } from "@tanstack/react-query";
import { useMemo } from "react";

import { aiRunLog, defineAiTask, provideAiTask, useAiTask } from "@/lib/ai";
import { graphContext } from "@/lib/graph";
import { mindmapSettings, useSettingsSlice } from "@/lib/settings";
import { isSecretMeta } from "@/lib/secret";
import { workspaceQueries, type FileEntry, type LinkIndex, type NoteEntry } from "@/lib/workspace";

import {
  createRefSuggester,
  NOTE_CANDIDATES,
  type AiSuggestAnswer,
  type CandidatePool,
  type GraphContext,
  type SuggestRequest,
  type SuggestResult,
  type TopicContext,
} from "./suggest";

export interface MindmapAiEntry {
  id: string;
  /** The model call of "find related items" in a workspace (at most 6 suggestions and an enrichment; none without AI settings). */
  suggestRefs: (root: string, request: SuggestRequest) => Promise<AiSuggestAnswer>;
  /** Starts the agents' review of one topic of a map. */
  reviewNode?: (root: string, relPath: string, ctx: TopicContext) => void;
  /** Starts a plan for a whole map. */
  reviewMap?: (root: string, relPath: string, plan: { title: string; outline: string }) => void;
}

/** The mind map's AI aids as a task of the AI face. */
export const mindmapAiTask = defineAiTask<MindmapAiEntry>("mindmap.aids");

/** Provides the AI services the editor's aids run on; answers the function that takes them out again. */
export function registerMindmapAi(entry: MindmapAiEntry): () => void {
  return provideAiTask(mindmapAiTask, entry);
}

/**
 * The workspace's notes (with their indexed titles, and the texts read of the newest ones: `texts`)
 * and other files, as the related-items search offers them.
 */
export function documentPool(
  root: string,
  notes: readonly NoteEntry[],
  index: LinkIndex | undefined,
  files: readonly FileEntry[],
  texts: ReadonlyMap<string, string> = new Map(),
): CandidatePool {
  const noteEntries = notes.map((n) => {
    const indexed = index?.notes[n.relPath];
    return { root, relPath: n.relPath, title: indexed?.title || n.name, text: texts.get(n.relPath) ?? "", modifiedMs: n.modifiedMs };
  });
  const fileEntries = files
    .filter((f) => !/\.md$/i.test(f.relPath))
    .map((f) => ({ root, relPath: f.relPath, title: f.name.replace(/\.xmind$/i, ""), modifiedMs: f.modifiedMs }));
  // reminders, events and contacts join once their services are on this platform
  return { notes: noteEntries, files: fileEntries, reminders: [], events: [], contacts: [] };
}

async function readPool(queryClient: QueryClient, root: string): Promise<CandidatePool> {
  const [notes, index, files] = await Promise.all([
    queryClient.fetchQuery(workspaceQueries.noteList(root)),
    queryClient.fetchQuery(workspaceQueries.linkIndex(root)).catch(() => undefined),
    queryClient.fetchQuery(workspaceQueries.fileList(root)),
  ]);
  // only the newest notes are offered, each with the start of its text: those are read, not all
  const newest = [...notes].sort((a, b) => b.modifiedMs - a.modifiedMs).slice(0, NOTE_CANDIDATES + 1);
  const texts = new Map<string, string>();
  await Promise.all(
    newest.map((n) =>
      queryClient.fetchQuery(workspaceQueries.note(root, n.relPath)).then(
        (doc) => void texts.set(n.relPath, isSecretMeta(doc.meta) ? "" : doc.markdownBody),
        () => {},
      ),
    ),
  );
  return documentPool(root, notes, index, files, texts);
}

export interface MindmapAiHostProps {
  autoSuggestRefs?: boolean;
  onSuggestRefs?: (ctx: TopicContext) => Promise<SuggestResult | null>;
  onReviewNodePlan?: (ctx: TopicContext) => void;
  onReviewMapPlan?: (plan: { title: string; outline: string }) => void;
}

/**
 * The AI aids for the map at `root`/`relPath` (`settingsRoot`: the workspace whose settings
 * hold `mindmapAutoLinkEnabled`); nothing while no AI services are registered or no map is given.
 */
export function useMindmapAiHost(root: string, relPath: string, settingsRoot = root, graph: GraphContext = graphContext): MindmapAiHostProps {
  const queryClient = useQueryClient();
  const ai = useAiTask(mindmapAiTask);
  const [settings] = useSettingsSlice(settingsRoot, mindmapSettings);
  const auto = settings.mindmapAutoLinkEnabled;
  return useMemo(() => {
    if (!ai || !root || !relPath) return {};
    const onSuggestRefs = createRefSuggester({
      self: { root, relPath },
      pool: () => readPool(queryClient, root),
      graph,
      ai: (request) => ai.suggestRefs(root, request),
      // read at each run: a run log registered after the map opened still records it
      runLog: (logRoot, start) => aiRunLog()?.(logRoot, start) ?? (() => undefined),
    });
    return {
      autoSuggestRefs: auto,
      onSuggestRefs,
      ...(ai.reviewNode ? { onReviewNodePlan: (ctx: TopicContext) => ai.reviewNode!(root, relPath, ctx) } : {}),
      ...(ai.reviewMap ? { onReviewMapPlan: (plan: { title: string; outline: string }) => ai.reviewMap!(root, relPath, plan) } : {}),
    };
  }, [ai, root, relPath, auto, queryClient, graph]);
}
