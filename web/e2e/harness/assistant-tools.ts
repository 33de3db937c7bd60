// Put into a real page: the assistant's tool executor over whatever back end the page has for a
// root (the local bridge in the page tests), with the mind-map codec handed in as the AI services
// hand it in the window, and the mind-map writes it announces recorded; and, for the benchmark,
// search_workspace and the note search on a fresh scan, each timed in the page.
import { executeAssistantTool, provideMindmapCodec, type AssistantToolResult, type ToolContext } from "@/lib/ai";
import { assistantMindmapCodec, onMindmapWrite, trackMindmapFiles } from "@/lib/mindmap";
import { searchableNotes, searchNotes } from "@/lib/search";
import { getWorkspaceApi } from "@/lib/workspace";

provideMindmapCodec(assistantMindmapCodec);
// as the mind maps register it in the window
trackMindmapFiles();

export const announced: string[] = [];
onMindmapWrite((w) => announced.push(w.relPath));

export function run(root: string, name: string, args: Record<string, unknown> = {}, ctx: ToolContext = {}): Promise<AssistantToolResult> {
  return executeAssistantTool(root, { id: name, name, arguments: args }, ctx);
}

/** search_workspace timed in the page: its text's hits. */
export async function timeSearchTool(root: string, query: string, limit: number): Promise<{ ms: number; hits: string[] }> {
  const t = performance.now();
  const r = await run(root, "search_workspace", { query, limit });
  const ms = performance.now() - t;
  const nl = r.content.indexOf("\n");
  const hits = nl < 0 ? [] : (JSON.parse(r.content.slice(nl + 1)) as Array<{ relPath: string }>).map((h) => h.relPath);
  return { ms, hits };
}

/** The note search called directly on a fresh scan of the same folder, timed in the page. */
export async function timeNoteSearch(root: string, query: string, limit: number): Promise<{ ms: number; hits: string[] }> {
  const t = performance.now();
  const hits = searchNotes(searchableNotes(await getWorkspaceApi(root).scan()), query, limit);
  const ms = performance.now() - t;
  return { ms, hits: hits.map((h) => h.relPath) };
}
